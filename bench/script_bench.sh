#!/usr/bin/env bash
# A script of 500 object commands against helmgate-sim must run without idle waiting: with NOCOMMAND_DELAY
# the client's CPU time and the server's CPU time account for the wall time. The script is 100 rounds of
# ADD VDISK, ADD LUN, SET VDISK COMMENT, DELETE LUN and DELETE VDISK (NOSAFE_DELETE) on the demo system
# Lisbon, run with FILE as a halting script under /usr/bin/time; the server, on a fresh copy of the demo
# state, has its CPU time read from /proc before and after. Prints the wall time, the client's and the
# server's CPU time and the idle remainder (wall - client - server); fails when any command failed or the
# idle remainder is more than IDLE_LIMIT percent (10) of the wall time.
#
# The CPU times come in clock ticks and hundredths of a second, so one run of the script is too short to
# weigh 10 percent of it; the run takes the script REPETITIONS times (5) in a row, each FILE leaving the
# model as it found it, and the figures are for the whole run.
#
#   bench/script_bench.sh                     # builds tolvix and helmgate-sim in build-bench/ first
#   BUILD_DIR=build-mine REPETITIONS=10 bench/script_bench.sh
#   SAVE=1 bench/script_bench.sh              # the server writes its state file after every change
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
rounds=100
repetitions=${REPETITIONS:-5}
idle_limit=${IDLE_LIMIT:-10}
# The server picks a loopback address of its own (ADDRESS names one instead), so that runs and test suites
# side by side do not collide; it ends with this script, however the script ends.
listen_on=${ADDRESS:-auto}
address=""

. bench/build_for_bench.sh
build_for_bench script_bench.sh tolvix helmgate-sim
tolvix="$(cd "$build_dir" && pwd)/tolvix"
sim="$(cd "$build_dir" && pwd)/helmgate-sim"

work=$(mktemp -d)
. bench/bench_sim.sh
trap 'stop_sim; rm -rf "$work"' EXIT

cp sim/states/demo.json "$work/state.json"
save=()
[ "${SAVE:-0}" = 1 ] && save=(--save)
"$sim" --address "$listen_on" --port 12301 --exit-with-parent --state "$work/state.json" "${save[@]}" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 400); do
  grep -q "^listening on " "$work/sim.out" && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
grep -q "^listening on " "$work/sim.out" || { echo "helmgate-sim did not start: $(cat "$work/sim.out")" >&2; exit 1; }
address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$work/sim.out")

# Five commands a round; db01 (LUN 1 already presented) gets each new disk as LUN 2 to 201.
{
  echo "SELECT SYSTEM Lisbon"
  for i in $(seq 1 "$rounds"); do
    name=$(printf "bench%03d" "$i")
    lun=$((i % 200 + 2))
    echo "ADD VDISK $name SIZE=1 REDUNDANCY=VRAID0"
    echo "ADD LUN $lun VDISK=$name HOST=db01"
    echo "SET VDISK $name COMMENT=\"Round $i of the script benchmark\""
    echo "DELETE LUN \"\\Hosts\\db01\\$lun\""
    echo "DELETE VDISK $name"
  done
} >"$work/script.txt"
commands=$((rounds * 5 * repetitions))
files=()
for _ in $(seq "$repetitions"); do files+=("FILE $work/script.txt"); done

# utime + stime of the server, in clock ticks (fields 14 and 15; the command name in field 2 has no blank).
server_ticks() { awk '{ print $14 + $15 }' "/proc/$sim_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)

server_before=$(server_ticks)
start=${EPOCHREALTIME/./}
/usr/bin/time -f "%U %S" -o "$work/client.time" "$tolvix" \
  "SET OPTIONS NOCOMMAND_DELAY NORETRIES NOSAFE_DELETE ON_ERROR=HALT_ON_ERROR" \
  "SELECT MANAGER $address USERNAME=demo PASSWORD=helmgate-demo" "${files[@]}" \
  </dev/null >"$work/output.txt" 2>&1 || { echo "tolvix failed: $(tail -5 "$work/output.txt")" >&2; exit 1; }
end=${EPOCHREALTIME/./}
server_after=$(server_ticks)

if grep -q "Error:" "$work/output.txt"; then
  echo "a command failed: $(grep -m 1 -A 1 "Error:" "$work/output.txt")" >&2
  exit 1
fi
echoed=$(grep -c "^Lisbon> \(ADD\|SET\|DELETE\) " "$work/output.txt" || true)
if [ "$echoed" -ne "$commands" ]; then
  echo "$echoed of $commands object commands ran" >&2
  exit 1
fi

read -r user_seconds system_seconds <"$work/client.time"
awk -v wall_us=$((end - start)) -v user="$user_seconds" -v kernel="$system_seconds" -v ticks=$((server_after - server_before)) \
  -v hz="$ticks_per_second" -v commands="$commands" -v limit="$idle_limit" 'BEGIN {
  wall = wall_us / 1e6; client = user + kernel; server = ticks / hz; idle = wall - client - server
  printf "commands:     %d (the script of 500, %d times)\n", commands, commands / 500
  printf "wall time:    %.3f s (%.2f ms per command)\n", wall, wall * 1000 / commands
  printf "client CPU:   %.3f s (user %.2f, system %.2f)\n", client, user, kernel
  printf "server CPU:   %.3f s\n", server
  printf "idle:         %.3f s (%.1f %% of the wall time; limit %d %%)\n", idle, 100 * idle / wall, limit
  if (idle > wall * limit / 100) { print "too much idle time: the run waited for something" > "/dev/stderr"; exit 1 }
}'
