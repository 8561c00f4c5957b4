#!/bin/bash
# Runs every fuzz target for N seconds (default 60), one after the other,
# each from its seed corpus; new inputs go to build/fuzz/corpus/<target>/.
# Prints one line per target: executions, coverage, and whether it crashed.
#   scripts/fuzz-all.sh [SECONDS] [TARGET...]
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build/fuzz/fuzz
if [ ! -d "$build" ]; then
  echo "build the fuzz preset first: cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")")
  done
fi
status=0
mkdir -p build/fuzz/logs
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus" "build/fuzz/crashes/$target"
  log=build/fuzz/logs/$target.log
  seeds=()
  [ -d "$build/seeds/$target" ] && seeds=("$build/seeds/$target")
  ASAN_OPTIONS=detect_leaks=1 "$build/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/crashes/$target/" -print_final_stats=1 "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "$target: ${seconds}s, ${runs:-?} runs, ${cov:-cov: ?}, no crash"
  else
    echo "$target: FAILED (exit $rc), see $log and build/fuzz/crashes/$target/"
    status=1
  fi
done
exit $status
