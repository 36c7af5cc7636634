#!/usr/bin/env bash
# Side by side: one exchange of the client library on its kept-alive connection against curl doing the
# same POST (same headers, same body) on one kept-alive connection, both against the same loopback server
# that answers at once. Prints the medians and their ratio (library / curl; the goal is 1.2 or less).
#
#   bench/exchange_vs_curl.sh            # builds exchange_bench in build-bench/ first
#   BUILD_DIR=build-client bench/exchange_vs_curl.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-bench}
repetitions=${REPETITIONS:-9}

command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target exchange_bench >/dev/null

"$build_dir/bench/exchange_bench" \
  --benchmark_filter='^BM_(Exchange|CurlKeepAlive)/' \
  --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /_median"?,/ {
      name = $1; gsub(/"/, "", name)
      if (name ~ /^BM_Exchange\//) library = $3
      if (name ~ /^BM_CurlKeepAlive\//) curl = $3
    }
    END {
      if (library == "" || curl == "") { print "benchmark results missing" > "/dev/stderr"; exit 1 }
      printf "library exchange (median): %.1f us\n", library / 1000
      printf "curl exchange (median):    %.1f us\n", curl / 1000
      printf "median ratio library/curl: %.2f\n", library / curl
    }'
