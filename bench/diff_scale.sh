#!/usr/bin/env bash
# tolvix --diff of a capture of the generated system "Scale" against itself, at two sizes, under GNU time:
#   helmgate-sim --generate vdisks=200,hosts=50,luns=400
#   helmgate-sim --generate vdisks=2000,hosts=500,luns=4000
# Each size is captured once (CAPTURE CONFIGURATION against helmgate-sim on a loopback address), then compared
# with itself: every line of both captures is checked and read as objects, and every object is paired and
# compared, which is the most work a comparison does. Per size it prints the run of median wall time: the
# command lines compared (both captures), wall time, CPU, peak resident memory and the wall time per line.
# It fails when the time per line at the larger size exceeds LIMIT (1.5) times that at the smaller one (a
# comparison reads each line once and finds each object by its name, so its cost must grow linearly), or
# when the peak memory grows by more than MEMORY_LIMIT (2) KB per line from the smaller size to the larger
# (what the objects take, a few hundred bytes a line, not what a fragmented heap would hold).
#
#   bench/diff_scale.sh                      # builds tolvix and helmgate-sim in build-bench/ (Release) first
#   BUILD_DIR=build-mine REPETITIONS=5 bench/diff_scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
repetitions=${REPETITIONS:-5}
limit=${LIMIT:-1.5}
memory_limit=${MEMORY_LIMIT:-2}
listen_on=${ADDRESS:-auto}
sizes=("vdisks=200,hosts=50,luns=400" "vdisks=2000,hosts=500,luns=4000")

. bench/build_for_bench.sh
build_for_bench diff_scale.sh tolvix helmgate-sim
tolvix="$(cd "$build_dir" && pwd)/tolvix"
sim="$(cd "$build_dir" && pwd)/helmgate-sim"

work=$(mktemp -d)
. bench/bench_sim.sh
trap 'stop_sim; rm -rf "$work"' EXIT

# Captures the generated system of `counts` into $work/scale_Step*.txt.
capture() {
  local counts=$1 address=""
  rm -f "$work"/scale_Step*.txt
  "$sim" --address "$listen_on" --port 12301 --exit-with-parent --generate "$counts" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1200); do
    address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$work/sim.out")
    [ -n "$address" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$address" ] || { echo "helmgate-sim did not start: $(cat "$work/sim.out")" >&2; exit 1; }
  (cd "$work" && "$tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
    "SELECT MANAGER $address USERNAME=demo PASSWORD=helmgate-demo" "SELECT SYSTEM Scale" \
    "CAPTURE CONFIGURATION scale.txt" >"$work/capture.txt" </dev/null)
  stop_sim
  grep -q "CAPTURE CONFIGURATION Step1A complete and successful" "$work/capture.txt" ||
    { echo "CAPTURE CONFIGURATION failed: $(tail -5 "$work/capture.txt")" >&2; exit 1; }
}

time_field() {
  awk -F': ' -v name="$1" 'index($0, name) { print $2 }' "$work/time.txt"
}

# One comparison; prints: wall us, user s, system s, peak RSS KB.
measured_run() {
  local start end
  start=${EPOCHREALTIME/./}
  (cd "$work" && /usr/bin/time -v -o "$work/time.txt" "$tolvix" --diff scale.txt scale.txt >"$work/diff.txt")
  end=${EPOCHREALTIME/./}
  [ "$(cat "$work/diff.txt")" = "No differences" ] ||
    { echo "the capture differs from itself: $(head -5 "$work/diff.txt")" >&2; exit 1; }
  echo "$((end - start)) $(time_field "User time") $(time_field "System time") \
$(time_field "Maximum resident set size")"
}

printf "%-32s %7s %8s %14s %12s %12s\n" "generated" "lines" "wall ms" "CPU ms" "peak RSS MB" "us per line"
per_line=()
line_counts=()
peaks=()
for counts in "${sizes[@]}"; do
  capture "$counts"
  lines=$(($(grep -hvc '^!' "$work"/scale_Step*.txt | paste -sd+ | bc) * 2))
  : >"$work/runs.txt"
  for _ in $(seq "$repetitions"); do
    measured_run >>"$work/runs.txt"
  done
  read -r wall_us user_s system_s rss_kb <<<"$(sort -n "$work/runs.txt" |
    awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }')"
  awk -v counts="$counts" -v n="$lines" -v w="$wall_us" -v u="$user_s" -v s="$system_s" -v r="$rss_kb" 'BEGIN {
    printf "%-32s %7d %8.1f %14.0f %12.1f %12.2f\n", counts, n, w / 1000, (u + s) * 1000, r / 1024, w / n
  }'
  per_line+=("$(awk -v w="$wall_us" -v n="$lines" 'BEGIN { printf "%.4f", w / n }')")
  line_counts+=("$lines")
  peaks+=("$rss_kb")
done

awk -v small="${per_line[0]}" -v large="${per_line[1]}" -v limit="$limit" -v memory_limit="$memory_limit" \
  -v lines_small="${line_counts[0]}" -v lines_large="${line_counts[1]}" -v peak_small="${peaks[0]}" \
  -v peak_large="${peaks[1]}" 'BEGIN {
  ratio = large / small
  printf "time per line, 2,000 / 200 virtual disks: %.2f (limit %.2f)\n", ratio, limit
  growth = (peak_large - peak_small) / (lines_large - lines_small)
  printf "peak memory growth per line: %.2f KB (limit %.2f)\n", growth, memory_limit
  if (ratio > limit) { print "the comparison grows faster than its lines" > "/dev/stderr"; exit 1 }
  if (growth > memory_limit) { print "the comparison holds more memory than its objects" > "/dev/stderr"; exit 1 }
}'
