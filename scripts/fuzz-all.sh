#!/bin/bash
# Runs every fuzz target for N seconds (default 60), each from its seed
# corpus; new inputs go to build/fuzz/corpus/<target>/, findings to
# build/fuzz/crashes/<target>/. Prints one line per target as it ends:
# executions (and per second of the run), coverage, corpus, and whether it
# stopped on a finding.
#   scripts/fuzz-all.sh [-j JOBS] [SECONDS] [TARGET...]
# -j runs that many targets at a time (default 1). To keep cores free for
# other work, start it under taskset/nice: nice taskset -c 0-2 scripts/fuzz-all.sh -j 3 600
set -u
cd "$(dirname "$0")/.." || exit 2
jobs=1
if [ "${1:-}" = "-j" ]; then
  jobs=${2:?-j needs a number}
  shift 2
fi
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

# The same ground as the tests: the GL driver's and the window system's
# one-time allocations are not leaks of ours, and undefined behaviour stops
# the run with its stack (the build already makes it fatal).
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1

mkdir -p build/fuzz/logs
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run_one() {
  local target=$1
  local corpus=build/fuzz/corpus/$target
  local log=build/fuzz/logs/$target.log
  mkdir -p "$corpus" "build/fuzz/crashes/$target"
  local seeds=()
  [ -d "$build/seeds/$target" ] && seeds=("$build/seeds/$target")
  "$build/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/crashes/$target/" -print_final_stats=1 "$corpus" "${seeds[@]}" >"$log" 2>&1
  local rc=$?
  local runs cov corp line
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    line="$target: ${seconds}s, ${runs:-?} runs ($(( ${runs:-0} / seconds ))/s), ${cov:-cov: ?}, ${corp:-corp: ?}, no finding"
  else
    line="$target: FINDING (exit $rc) after ${runs:-?} runs, see $log and build/fuzz/crashes/$target/"
  fi
  echo "$line"
  echo "$rc" >"$results/$target"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  run_one "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  [ "$(cat "$results/$target" 2>/dev/null)" = 0 ] || status=1
done
exit $status
