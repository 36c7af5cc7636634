#!/usr/bin/env bash
# Peak resident memory of tolvix against answers that never end, under GNU time: a peer of its own
# (endless_peer, on port 12301 of a loopback address it picks itself) announces "Content-Length:
# 99999999999" and sends without end, or sends chunks without end. Each run is SET OPTIONS NOCOMMAND_DELAY
# NORETRIES, SELECT MANAGER and one LS SYSTEM, which must end with the answer-too-large message (303). The
# yardstick is the same run against an ordinary short answer. For each case it prints the median of
# REPETITIONS runs (3): wall time and peak resident memory (from /usr/bin/time -v). It fails when a run did
# not end with its message, or when the peak reaches LIMIT_MIB (768) MiB.
#
#   bench/answer_bound_bench.sh                   # builds tolvix and endless_peer in build-bench/ (Release)
#   BUILD_DIR=build-mine REPETITIONS=5 bench/answer_bound_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
repetitions=${REPETITIONS:-3}
limit_mib=${LIMIT_MIB:-768}

. bench/build_for_bench.sh
build_for_bench answer_bound_bench.sh tolvix endless_peer
tolvix="$(cd "$build_dir" && pwd)/tolvix"
peer="$(cd "$build_dir" && pwd)/bench/endless_peer"

work=$(mktemp -d)
peer_pid=""
stop_peer() {
  if [ -n "$peer_pid" ]; then
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
    peer_pid=""
  fi
}
trap 'stop_peer; rm -rf "$work"' EXIT

too_large="EMCLIENTAPI_ANSWERTOOLARGE_ERROR : The server's answer exceeds the size limit of 256 MiB."
listed="Systems available on this Manager:"

# One case: the peer's answer, the text the run must print. Writes "wall_ms peak_kib" of the median run
# (by wall time) to $work/median.
measure() {
  local answer=$1 expected=$2
  "$peer" "$answer" >"$work/peer.out" 2>&1 &
  peer_pid=$!
  local address=""
  for _ in $(seq 200); do
    address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$work/peer.out")
    [ -n "$address" ] && break
    sleep 0.05
  done
  if [ -z "$address" ]; then
    echo "endless_peer did not start: $(cat "$work/peer.out")" >&2
    exit 1
  fi
  : >"$work/runs"
  for _ in $(seq "$repetitions"); do
    /usr/bin/time -v -o "$work/time" "$tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
      "SELECT MANAGER $address USERNAME=demo PASSWORD=bench" "LS SYSTEM" </dev/null >"$work/out" 2>&1
    if ! grep -qF "$expected" "$work/out"; then
      echo "the run against $answer did not print: $expected" >&2
      cat "$work/out" >&2
      exit 1
    fi
    local wall peak
    # Elapsed time as [h:]m:ss.ss; peak resident memory in KiB.
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%d", s * 1000 }')
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    echo "$wall $peak" >>"$work/runs"
  done
  stop_peer
  sort -n -k1 "$work/runs" | sed -n "$(((repetitions + 1) / 2))p" >"$work/median"
}

failed=0
printf "%-16s %10s %14s\n" "answer" "wall" "peak RSS"
for answer in system-list lying-length endless-chunks; do
  expected=$too_large
  [ "$answer" = system-list ] && expected=$listed
  measure "$answer" "$expected"
  read -r wall peak <"$work/median"
  printf "%-16s %7d ms %10.1f MiB\n" "$answer" "$wall" "$(awk -v kib="$peak" 'BEGIN { print kib / 1024 }')"
  if [ "$peak" -ge $((limit_mib * 1024)) ]; then
    echo "peak resident memory against $answer reaches the limit of $limit_mib MiB" >&2
    failed=1
  fi
done
exit "$failed"
