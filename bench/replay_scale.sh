#!/usr/bin/env bash
# Rebuilding arrays from their captures, at three sizes. For each size a helmgate-sim with
#   --generate vdisks=N,hosts=N,luns=N,folders=N,dr=1
# (the system Scale and its DR destination ScaleDR) is captured whole with CAPTURE CONFIGURATION
# SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME, and the step files are replayed, in the order the README gives, into a
# second helmgate-sim started with --generate blank=1 (two uninitialized systems) and a request log: Scale's
# Step1A into the first, ScaleDR's Step1A into the second, then Scale's Step1B, Step1C and Step2, then
# ScaleDR's Step3, each as one tolvix run (SET OPTIONS NOCOMMAND_DELAY NORETRIES, SELECT MANAGER, SELECT
# SYSTEM, FILE) under GNU time. Then the rebuilt systems are captured again, and every step file's command
# lines must equal the first capture's.
#
# Per size it prints the objects (the ADD lines of the step files), the capture's wall time, the replay's
# wall time and client CPU, the replayed command lines (the step files' command lines and the SELECT SYSTEM
# of each run), the requests the replaying server logged per replayed line, and the replay's wall time per
# object; then, per step file, its lines, requests, requests per line and wall time. It fails when a step
# fails, when the round trip does not hold, or when the goals are missed: the replay time per object at the
# largest size within LIMIT (1.5) times that at the smallest, and fewer than REQUEST_LIMIT (1.2) requests
# per replayed line at every size.
#
#   bench/replay_scale.sh                      # builds tolvix and helmgate-sim in build-bench/ (Release) first
#   BUILD_DIR=build-mine SIZES="vdisks=400,hosts=100,luns=450,folders=10" bench/replay_scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
limit=${LIMIT:-1.5}
request_limit=${REQUEST_LIMIT:-1.2}
# About 1,000, 10,000 and 50,000 objects; dr=1 is added to each.
sizes=(${SIZES:-vdisks=400,hosts=100,luns=450,folders=10 vdisks=4000,hosts=1000,luns=4500,folders=100
  vdisks=20000,hosts=5000,luns=22500,folders=500})
# The servers pick loopback addresses of their own, so that runs and test suites side by side do not
# collide; they end with this script, however it ends.
listen_on=${ADDRESS:-auto}
first_blank="Uninitialized Storage System [5000-AB00-00B1-0001]"
second_blank="Uninitialized Storage System [5000-AB00-00B1-0002]"

. bench/build_for_bench.sh
build_for_bench replay_scale.sh tolvix helmgate-sim
tolvix="$(cd "$build_dir" && pwd)/tolvix"
sim="$(cd "$build_dir" && pwd)/helmgate-sim"

work=$(mktemp -d)
sim_pids=()
stop_sims() {
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  sim_pids=()
}
trap 'stop_sims; rm -rf "$work"' EXIT

# Starts a server with `options`, its ready line in `out`, and sets `address` once it listens (at most
# 120 s: a large generated state takes a while to build). Not in a subshell: the server ends with the
# process that started it.
address=""
start_sim() {
  local out=$1
  shift
  "$sim" --address "$listen_on" --port 12301 --exit-with-parent "$@" >"$out" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 2400); do
    if grep -q "^listening on " "$out"; then
      address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$out")
      return 0
    fi
    kill -0 "${sim_pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  echo "helmgate-sim did not start: $(cat "$out")" >&2
  exit 1
}

# One tolvix run of the demo user against `address` in folder `folder`, with `commands` after the options
# and SELECT MANAGER; its output in $work/run.out, its time report in $work/time.txt. Prints its wall time
# in microseconds.
run_tolvix() {
  local address=$1 folder=$2
  shift 2
  local start end
  start=${EPOCHREALTIME/./}
  (cd "$folder" && /usr/bin/time -f "%U %S" -o "$work/time.txt" "$tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
    "SELECT MANAGER $address USERNAME=demo PASSWORD=helmgate-demo" "$@" >"$work/run.out" </dev/null)
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

# Captures Scale and ScaleDR of the server at `address` into `folder`; prints the wall time in microseconds.
capture_both() {
  local address=$1 folder=$2 wall
  mkdir -p "$folder"
  wall=$(run_tolvix "$address" "$folder" \
    "SELECT SYSTEM Scale" "CAPTURE CONFIGURATION scale.txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME" \
    "SELECT SYSTEM ScaleDR" "CAPTURE CONFIGURATION scaledr.txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME")
  if [ "$(grep -c "CAPTURE CONFIGURATION Step1A complete and successful" "$work/run.out")" != 2 ] ||
    grep -q "failed" "$work/run.out"; then
    echo "the capture in $folder failed: $(grep -m3 -i "error\|failed" "$work/run.out")" >&2
    exit 1
  fi
  echo "$wall"
}

# The command lines of a step file: neither comments nor blank.
command_lines() {
  grep -v '^!' "$1" | grep -c -v '^[[:space:]]*$' || true
}

# The replay order: the system each step file's run selects, and the step file.
replay_order=("$first_blank|scale_Step1A.txt" "$second_blank|scaledr_Step1A.txt" "Scale|scale_Step1B.txt"
  "Scale|scale_Step1C.txt" "Scale|scale_Step2.txt" "ScaleDR|scaledr_Step3.txt")

printf "%-52s %8s %10s %10s %16s %8s %9s %9s %12s\n" "generated" "objects" "capture s" "replay s" \
  "replay CPU s" "lines" "requests" "per line" "us per object"
summary=()
per_object=()
per_line=()
for counts in "${sizes[@]}"; do
  counts="$counts,dr=1"
  size_dir="$work/$(tr ',=' '__' <<<"$counts")"
  mkdir -p "$size_dir/replay"
  start_sim "$size_dir/source.out" --generate "$counts"
  capture_us=$(capture_both "$address" "$size_dir/first")
  blank_log="$size_dir/blank.log"
  start_sim "$size_dir/blank.out" --generate blank=1 --log "$blank_log"
  blank_address=$address

  replay_us=0 replay_cpu=0 lines=0 objects=0 steps=""
  for entry in "${replay_order[@]}"; do
    system=${entry%%|*} step=${entry#*|}
    file="$size_dir/first/$step"
    [ -f "$file" ] || continue
    step_lines=$(($(command_lines "$file") + 1))
    objects=$((objects + $(grep -c '^ADD ' "$file" || true)))
    logged_before=$(wc -l <"$blank_log")
    wall=$(run_tolvix "$blank_address" "$size_dir/first" "SELECT SYSTEM \"$system\"" "FILE $step")
    if grep -q "Error" "$work/run.out"; then
      echo "the replay of $step failed: $(grep -m3 -B2 "Error" "$work/run.out")" >&2
      exit 1
    fi
    requests=$(($(wc -l <"$blank_log") - logged_before))
    replay_us=$((replay_us + wall))
    replay_cpu=$(awk -v a="$replay_cpu" '{ printf "%.2f", a + $1 + $2 }' "$work/time.txt")
    lines=$((lines + step_lines))
    steps+=$(printf "    %-22s %8d lines %9d requests %6.2f per line %9.2f s" "$step" "$step_lines" "$requests" \
      "$(awk -v r="$requests" -v l="$step_lines" 'BEGIN { print r / l }')" \
      "$(awk -v w="$wall" 'BEGIN { print w / 1e6 }')")$'\n'
  done
  total_requests=$(wc -l <"$blank_log")

  # The round trip: the rebuilt systems capture to the same command lines.
  capture_both "$blank_address" "$size_dir/second" >/dev/null
  for file in "$size_dir"/first/*.txt; do
    if ! diff <(grep -v '^!' "$file") <(grep -v '^!' "$size_dir/second/$(basename "$file")") >/dev/null; then
      echo "round trip broken: $(basename "$file") of the rebuilt systems differs" >&2
      exit 1
    fi
  done
  stop_sims

  row=$(awk -v counts="$counts" -v n="$objects" -v c="$capture_us" -v r="$replay_us" -v cpu="$replay_cpu" \
    -v l="$lines" -v q="$total_requests" 'BEGIN {
    printf "%-52s %8d %10.2f %10.2f %16.2f %8d %9d %9.3f %12.1f\n", counts, n, c / 1e6, r / 1e6, cpu, l, q, q / l, r / n
  }')
  echo "$row"
  summary+=("$steps")
  per_object+=("$(awk -v r="$replay_us" -v n="$objects" 'BEGIN { printf "%.3f", r / n }')")
  per_line+=("$(awk -v q="$total_requests" -v l="$lines" 'BEGIN { printf "%.3f", q / l }')")
done

echo
echo "per step file (the round trip held at every size):"
for i in "${!sizes[@]}"; do
  echo "  ${sizes[$i]},dr=1"
  printf "%s" "${summary[$i]}"
done

awk -v small="${per_object[0]}" -v large="${per_object[-1]}" -v limit="$limit" \
  -v lines="${per_line[*]}" -v request_limit="$request_limit" 'BEGIN {
  ratio = large / small
  printf "replay time per object, largest / smallest size: %.2f (goal %.2f or less)\n", ratio, limit
  n = split(lines, per_line, " ")
  worst = 0
  for (i = 1; i <= n; i++) if (per_line[i] > worst) worst = per_line[i]
  printf "requests per replayed line, the most at any size: %.3f (goal below %.2f)\n", worst, request_limit
  missed = 0
  if (ratio > limit) { print "the replay grows faster than its objects" > "/dev/stderr"; missed = 1 }
  if (worst >= request_limit) { print "the replay sends more requests than one a line" > "/dev/stderr"; missed = 1 }
  exit missed
}'
