#!/usr/bin/env bash
# CAPTURE CONFIGURATION of the generated system "Scale" at 200 and 2,000 virtual disks, timed as an
# administrator meets it: one whole tolvix run (SET OPTIONS, SELECT MANAGER, SELECT SYSTEM Scale, CAPTURE
# CONFIGURATION into a temporary folder) against helmgate-sim on a loopback address. The yardstick is the same
# run with a plain LS VDISK in place of the capture, against the same server, timed alternately with it.
# Prints per size the medians, the capture time per virtual disk and per request, and the ratio
# capture/listing.
#
#   bench/capture_bench.sh                    # builds tolvix and helmgate-sim in build-bench/ first
#   BUILD_DIR=build-mine REPETITIONS=9 SIZES="200 2000 5000" bench/capture_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
repetitions=${REPETITIONS:-5}
sizes=${SIZES:-"200 2000"}
# The server picks a loopback address of its own (ADDRESS names one instead), so that runs and test suites
# side by side do not collide; it ends with this script, however the script ends.
listen_on=${ADDRESS:-auto}
address=""

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" --target tolvix helmgate-sim >/dev/null
tolvix="$(cd "$build_dir" && pwd)/tolvix"
sim="$(cd "$build_dir" && pwd)/helmgate-sim"

work=$(mktemp -d)
. bench/bench_sim.sh
trap 'stop_sim; rm -rf "$work"' EXIT

# Starts the server with `vdisks` virtual disks in "Scale" and waits (at most 20 s) for its ready line.
start_sim() {
  local vdisks=$1
  : >"$work/requests.log"
  "$sim" --address "$listen_on" --port 12301 --exit-with-parent --generate "vdisks=$vdisks" \
    --log "$work/requests.log" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 400); do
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

# Runs tolvix with the selection and `command` in the folder $work/run; prints the wall time in microseconds.
timed_run() {
  local command=$1
  rm -rf "$work/run" && mkdir "$work/run"
  local start=${EPOCHREALTIME/./}
  (cd "$work/run" && "$tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
    "SELECT MANAGER $address USERNAME=demo PASSWORD=helmgate-demo" "SELECT SYSTEM Scale" \
    "$command" >"$work/output.txt" </dev/null)
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf "%-8s %12s %12s %14s %10s %15s %9s\n" "vdisks" "listing ms" "capture ms" "us per vdisk" \
  "requests" "us per request" "ratio"
for vdisks in $sizes; do
  start_sim "$vdisks"
  : >"$work/list.times"
  : >"$work/capture.times"
  for _ in $(seq "$repetitions"); do
    timed_run "LS VDISK" >>"$work/list.times"
    grep -q 'vd0*0\\ACTIVE' "$work/output.txt" || { echo "LS VDISK failed" >&2; exit 1; }
    before=$(wc -l <"$work/requests.log")
    timed_run "CAPTURE CONFIGURATION scale.txt" >>"$work/capture.times"
    requests=$(($(wc -l <"$work/requests.log") - before))
    grep -q "CAPTURE CONFIGURATION Step1A complete and successful" "$work/output.txt" &&
      [ -f "$work/run/scale_Step1A.txt" ] || { echo "CAPTURE CONFIGURATION failed" >&2; exit 1; }
  done
  stop_sim
  list_us=$(median <"$work/list.times")
  capture_us=$(median <"$work/capture.times")
  awk -v n="$vdisks" -v l="$list_us" -v c="$capture_us" -v r="$requests" 'BEGIN {
    printf "%-8d %12.1f %12.1f %14.1f %10d %15.1f %9.2f\n", n, l / 1000, c / 1000, c / n, r, c / r, c / l
  }'
done
