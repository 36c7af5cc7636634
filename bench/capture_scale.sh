#!/usr/bin/env bash
# CAPTURE CONFIGURATION of the generated system "Scale" at two sizes, under GNU time:
#   helmgate-sim --generate vdisks=200,hosts=50,luns=400
#   helmgate-sim --generate vdisks=2000,hosts=500,luns=4000
# Each run is one whole tolvix run as an administrator starts it (SET OPTIONS, SELECT MANAGER, SELECT SYSTEM
# Scale, CAPTURE CONFIGURATION into a temporary folder) against helmgate-sim on a loopback address. Per size
# it prints the run of median wall time: wall time, client CPU (user + system, from /usr/bin/time -v), its
# share of the wall time, the client's peak resident memory, the server's CPU over the run (utime + stime
# from /proc/<pid>/stat) and the wall time per object (virtual disks + hosts + LUNs). It fails when the time
# per object at the larger size exceeds LIMIT (1.5) times that at the smaller one: the capture reads every
# object a fixed number of times, so its cost must grow linearly.
#
#   bench/capture_scale.sh                   # builds tolvix and helmgate-sim in build-bench/ (Release) first
#   BUILD_DIR=build-mine REPETITIONS=5 bench/capture_scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
repetitions=${REPETITIONS:-3}
limit=${LIMIT:-1.5}
# The server picks a loopback address of its own (ADDRESS names one instead), so that runs and test suites
# side by side do not collide; it ends with this script, however the script ends.
listen_on=${ADDRESS:-auto}
address=""
sizes=("vdisks=200,hosts=50,luns=400" "vdisks=2000,hosts=500,luns=4000")

. bench/build_for_bench.sh
build_for_bench capture_scale.sh tolvix helmgate-sim
tolvix="$(cd "$build_dir" && pwd)/tolvix"
sim="$(cd "$build_dir" && pwd)/helmgate-sim"
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d)
. bench/bench_sim.sh
trap 'stop_sim; rm -rf "$work"' EXIT

# Starts the server with the generated system of `counts` and waits (at most 60 s) for its ready line.
start_sim() {
  local counts=$1
  "$sim" --address "$listen_on" --port 12301 --exit-with-parent --generate "$counts" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1200); do
    if grep -q "^listening on " "$work/sim.out"; then
      address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$work/sim.out")
      return 0
    fi
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "helmgate-sim did not start: $(cat "$work/sim.out")" >&2
  exit 1
}

# The server's CPU time so far in clock ticks: utime + stime, fields 14 and 15 of its stat line (counted
# after the parenthesised command name).
server_ticks() {
  local stat
  stat=$(<"/proc/$sim_pid/stat")
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

# The value of one line of /usr/bin/time -v's report.
time_field() {
  awk -F': ' -v name="$1" 'index($0, name) { print $2 }' "$work/time.txt"
}

# One capture run; prints: wall us, client user s, client system s, peak RSS KB, server ticks.
measured_run() {
  rm -rf "$work/run" && mkdir "$work/run"
  local ticks_before ticks_after start end
  ticks_before=$(server_ticks)
  start=${EPOCHREALTIME/./}
  (cd "$work/run" && /usr/bin/time -v -o "$work/time.txt" "$tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
    "SELECT MANAGER $address USERNAME=demo PASSWORD=helmgate-demo" "SELECT SYSTEM Scale" \
    "CAPTURE CONFIGURATION scale.txt" >"$work/output.txt" </dev/null)
  end=${EPOCHREALTIME/./}
  ticks_after=$(server_ticks)
  echo "$((end - start)) $(time_field "User time") $(time_field "System time") \
$(time_field "Maximum resident set size") $((ticks_after - ticks_before))"
}

# The run must have captured every generated object into Step1A.
check_capture() {
  local vdisks=$1 hosts=$2 luns=$3 step1a="$work/run/scale_Step1A.txt"
  grep -q "CAPTURE CONFIGURATION Step1A complete and successful" "$work/output.txt" && [ -f "$step1a" ] ||
    { echo "CAPTURE CONFIGURATION failed: $(tail -5 "$work/output.txt")" >&2; exit 1; }
  local got_vdisks got_hosts got_luns
  got_vdisks=$(grep -c '^ADD VDISK ' "$step1a" || true)
  got_hosts=$(grep -c '^ADD HOST ' "$step1a" || true)
  got_luns=$(grep -c '^ADD LUN ' "$step1a" || true)
  if [ "$got_vdisks $got_hosts $got_luns" != "$vdisks $hosts $luns" ]; then
    echo "Step1A holds $got_vdisks virtual disks, $got_hosts hosts, $got_luns LUNs;" \
      "expected $vdisks, $hosts, $luns" >&2
    exit 1
  fi
}

printf "%-32s %7s %8s %20s %6s %12s %11s %14s\n" "generated" "objects" "wall ms" "client CPU (usr+sys)" \
  "share" "peak RSS MB" "server CPU" "us per object"
per_object=()
for counts in "${sizes[@]}"; do
  vdisks=$(sed -E 's/.*vdisks=([0-9]+).*/\1/' <<<"$counts")
  hosts=$(sed -E 's/.*hosts=([0-9]+).*/\1/' <<<"$counts")
  luns=$(sed -E 's/.*luns=([0-9]+).*/\1/' <<<"$counts")
  objects=$((vdisks + hosts + luns))
  start_sim "$counts"
  : >"$work/runs.txt"
  for _ in $(seq "$repetitions"); do
    measured_run >>"$work/runs.txt"
    check_capture "$vdisks" "$hosts" "$luns"
  done
  stop_sim
  # The run of median wall time stands for the size.
  read -r wall_us user_s system_s rss_kb server <<<"$(sort -n "$work/runs.txt" |
    awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }')"
  row=$(awk -v counts="$counts" -v n="$objects" -v w="$wall_us" -v u="$user_s" -v s="$system_s" \
    -v r="$rss_kb" -v t="$server" -v hz="$ticks_per_second" 'BEGIN {
    cpu = (u + s) * 1000
    printf "%-32s %7d %8.1f %20s %5.1f%% %12.1f %8.0f ms %14.1f\n", counts, n, w / 1000,
      sprintf("%.0f ms (%.0f+%.0f)", cpu, u * 1000, s * 1000), 100 * cpu / (w / 1000), r / 1024,
      1000 * t / hz, w / n
  }')
  echo "$row"
  per_object+=("$(awk -v w="$wall_us" -v n="$objects" 'BEGIN { printf "%.3f", w / n }')")
done

awk -v small="${per_object[0]}" -v large="${per_object[1]}" -v limit="$limit" 'BEGIN {
  ratio = large / small
  printf "time per object, 2,000 / 200 virtual disks: %.2f (limit %.2f)\n", ratio, limit
  if (ratio > limit) { print "the capture grows faster than its objects" > "/dev/stderr"; exit 1 }
}'
