#!/usr/bin/env bash
# Each of the program's speed figures beside its yardstick, measured alternately in one run, so that both
# sides of a ratio meet the same load of the machine:
#
#   - the XML reader: XMLP against pugixml parsing the 2,000-disk answer (xml_bench);
#   - one exchange: the client library against curl on a kept-alive connection (exchange_vs_curl.sh);
#   - whole runs: COMMANDS (300) LS SYSTEM commands through tolvix with SET OPTIONS NOCOMMAND_DELAY against
#     the same number of the very same exchanges through one curl process on one connection, both against
#     one helmgate-sim on an address of its own.
#
# ROUNDS rounds (the first argument, 7 by default) each run every pair once, the measured side first. For
# each figure the script prints the median and the spread (lowest to highest) over the rounds; for each
# pair the ratio of the medians and the spread of the rounds' ratios. It builds what it needs in Release in
# its own build folder first and fails when pugixml or curl is missing.
#
#   bench/compare.sh                          # 7 rounds, builds build-release/ first
#   BUILD_DIR=build-mine bench/compare.sh 11
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-7}
build_dir=${BUILD_DIR:-build-release}
commands=${COMMANDS:-300}
# Repetitions of exchange_bench in each round; its median is the round's figure.
exchange_repetitions=${EXCHANGE_REPETITIONS:-3}
user=demo
password=helmgate-demo

command -v curl >/dev/null || { echo "compare: curl is not installed" >&2; exit 1; }
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target xml_bench exchange_bench tolvix helmgate-sim request_recorder >/dev/null
bin=$(cd "$build_dir" && pwd)
"$bin/bench/xml_bench" --benchmark_list_tests | grep -q '^BM_PugixmlParseObjectList$' ||
  { echo "compare: pugixml is not installed (xml_bench was built without it)" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=""
recorder_pid=""
stop() {
  for pid in $recorder_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap 'stop; rm -rf "$work"' EXIT

# Starts `program` with its arguments, its output in `file`, and waits (at most 20 s) for its ready line;
# sets `started_pid` and `started_address`, the address the line names.
start_listener() {
  local file=$1
  shift
  "$@" >"$file" 2>&1 &
  started_pid=$!
  for _ in $(seq 400); do
    if grep -q "^listening on " "$file"; then
      started_address=$(sed -n 's/^listening on \(.*\):12301$/\1/p' "$file")
      return 0
    fi
    kill -0 "$started_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "compare: $1 did not start: $(cat "$file")" >&2
  return 1
}

# The median, lowest and highest of the numbers on standard input, one a line.
statistics() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR]
  }'
}

# One run of an xml_bench benchmark: its real time per iteration in milliseconds. Each run is a process of
# its own, so the C library's heap is told to keep its memory between iterations: otherwise a parser pays
# for pages given back to the kernel and faulted in again at every iteration, or not, depending on what
# the heap went through before, and the yardstick would move with it.
xml_heap=glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432
xml_time() {
  GLIBC_TUNABLES=$xml_heap "$bin/bench/xml_bench" --benchmark_filter="^$1\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="$1" '{ n = $1; gsub(/"/, "", n) } n == name { print $3; found = 1 } END { exit !found }'
}

# The whole-run pair. tolvix's request is recorded once, then replayed by curl with the same headers.
start_listener "$work/sim.out" "$bin/helmgate-sim" --address auto --port 12301 --exit-with-parent
sim_pid=$started_pid
sim_address=$started_address
start_listener "$work/recorder.out" "$bin/bench/request_recorder" "$work/request.http"
recorder_pid=$started_pid
recorder_address=$started_address
"$bin/tolvix" "SET OPTIONS NOCOMMAND_DELAY NORETRIES" \
  "SELECT MANAGER $recorder_address USERNAME=$user PASSWORD=$password" "LS SYSTEM" >/dev/null </dev/null || true
wait "$recorder_pid" || { echo "compare: no request of LS SYSTEM recorded: $(cat "$work/recorder.out")" >&2; exit 1; }
recorder_pid=""

# Header lines up to the empty one; the body after it, byte for byte. curl writes Host and Content-Length
# itself and sends no header of its own (Accept, Expect) that tolvix does not.
awk 'NR > 1 { sub(/\r$/, "") } NR > 1 && $0 == "" { exit } NR > 1' "$work/request.http" |
  grep -v -i -e '^Host:' -e '^Content-Length:' >"$work/headers"
header_bytes=$(LC_ALL=C awk '{ n += length($0) + 1 } /^\r?$/ { print n; exit }' "$work/request.http")
tail -c +"$((header_bytes + 1))" "$work/request.http" >"$work/body"
path=$(head -n 1 "$work/request.http" | awk '{ print $2 }')
curl_arguments=(-s -o /dev/null -w '%{http_code} %{num_connects}\n' --data-binary "@$work/body"
  -H "Expect:" -H "Accept:")
while IFS= read -r header; do curl_arguments+=(-H "$header"); done <"$work/headers"
curl_arguments+=("http://$sim_address:12301$path?[1-$commands]")

tolvix_arguments=("SET OPTIONS NOCOMMAND_DELAY NORETRIES"
  "SELECT MANAGER $sim_address USERNAME=$user PASSWORD=$password")
for _ in $(seq "$commands"); do tolvix_arguments+=("LS SYSTEM"); done

# The wall time of the command in microseconds; its output in $work/output.
timed() {
  local start=${EPOCHREALTIME/./}
  "$@" >"$work/output" </dev/null
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}

for figures in xmlp pugixml library curl_exchange tolvix_run curl_run; do : >"$work/$figures"; done
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  xml_time BM_XmlpParseObjectList >>"$work/xmlp"
  xml_time BM_PugixmlParseObjectList >>"$work/pugixml"

  BUILD_DIR=$build_dir REPETITIONS=$exchange_repetitions bench/exchange_vs_curl.sh >"$work/exchange"
  awk '/^library exchange/ { print $4 }' "$work/exchange" >>"$work/library"
  awk '/^curl exchange/ { print $4 }' "$work/exchange" >>"$work/curl_exchange"

  timed "$bin/tolvix" "${tolvix_arguments[@]}" >>"$work/tolvix_run"
  listed=$(grep -c '^Systems available on this Manager:' "$work/output" || true)
  [ "$listed" = "$commands" ] || { echo "compare: tolvix listed the systems $listed times, not $commands" >&2; exit 1; }
  timed curl "${curl_arguments[@]}" >>"$work/curl_run"
  answered=$(awk '$1 == 200 { n++ } { c += $2 } END { print n + 0, c + 0 }' "$work/output")
  [ "$answered" = "$commands 1" ] ||
    { echo "compare: curl's answers and connections: $answered, not $commands 1" >&2; exit 1; }
done

# Prints one figure: its label, median and spread, in the unit given and scaled by `scale`.
figure() {
  local label=$1 file=$2 unit=$3 scale=$4
  statistics <"$work/$file" | awk -v l="$label" -v u="$unit" -v s="$scale" \
    '{ printf "  %-34s %10.2f %-3s %10.2f to %.2f\n", l, $1 * s, u, $2 * s, $3 * s }'
}

# Prints the ratio of two figures' medians and the spread of the rounds' ratios.
ratio() {
  local label=$1 measured=$2 yardstick=$3
  local medians
  medians=$(paste <(statistics <"$work/$measured") <(statistics <"$work/$yardstick") | awk '{ print $1 / $4 }')
  paste "$work/$measured" "$work/$yardstick" | awk '{ print $1 / $2 }' | statistics |
    awk -v l="$label" -v m="$medians" '{ printf "  %-34s %10.2f     %10.2f to %.2f\n", l, m, $2, $3 }'
}

echo
echo "$rounds rounds; median, then lowest to highest"
echo "XML reader, the 2,000-disk answer:"
figure "XMLP parse" xmlp ms 1
figure "pugixml parse" pugixml ms 1
ratio "ratio XMLP/pugixml" xmlp pugixml
echo "One exchange on a kept-alive connection:"
figure "client library" library us 1
figure "curl" curl_exchange us 1
ratio "ratio library/curl" library curl_exchange
echo "Whole runs, $commands LS SYSTEM:"
figure "tolvix" tolvix_run ms 0.001
figure "curl" curl_run ms 0.001
ratio "ratio tolvix/curl" tolvix_run curl_run
