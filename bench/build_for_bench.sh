# Sourced by the benchmark scripts: checks for GNU time and builds the binaries a benchmark runs, in a
# Release build of its own ($build_dir) unless that build is already configured.
#
#   build_for_bench SCRIPT TARGET...
build_for_bench() {
  local script=$1
  shift
  if [ ! -x /usr/bin/time ]; then
    echo "$script needs GNU time as /usr/bin/time (scripts/deps installs the package time)" >&2
    exit 1
  fi
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build_dir" --target "$@" >/dev/null
}
