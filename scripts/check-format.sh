#!/usr/bin/env bash
# Fails, naming the files, when a tracked C or C++ source differs from what
# clang-format makes of it (the style is .clang-format at the root).
# scripts/check-format.sh --fix formats them in place instead; with file
# names after the option (or alone) only those files are checked or fixed,
# so one engineer's fix never rewrites another's work in progress.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
if [ $# -gt 0 ]; then
  # Only C and C++ sources: clang-format would happily "format" a README.
  files=()
  for f in "$@"; do
    case "$f" in
      *.cpp | *.h | *.c) files+=("$f") ;;
      *) echo "format: skipping $f (not a C or C++ source)" >&2 ;;
    esac
  done
else
  mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h' '*.c' | grep -v '^build/' || true)
fi
[ ${#files[@]} -eq 0 ] && exit 0
if [ $fix -eq 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
# The files shared out among the cores, one clang-format each: one over
# them all took seven seconds in which ./test.sh built nothing.
cores=$(nproc 2>/dev/null || echo 2)
per=$(((${#existing[@]} + cores - 1) / cores))
mapfile -t bad < <(printf '%s\0' "${existing[@]}" |
                   xargs -0 -n "$per" -P "$cores" clang-format --dry-run -Werror 2>&1 |
                   grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "format: ${#bad[@]} file(s) differ from .clang-format; run scripts/check-format.sh --fix"
  exit 1
fi
