#!/usr/bin/env bash
# Regenerates engine/engine.h: one include per public engine header.
set -euo pipefail
cd "$(dirname "$0")/.."
out=engine/engine.h
{
  echo "// Every public header of the engine. Regenerate with scripts/update-umbrella.sh."
  echo "#ifndef ENGINE_ENGINE_H"
  echo "#define ENGINE_ENGINE_H"
  for dir in base base/desktop base/lua scene scene/kazmath actions extensions; do
    [ -d "engine/$dir" ] || continue
    echo
    for h in $(cd engine && ls "$dir"/*.h 2>/dev/null | LC_ALL=C sort); do
      # Headers that say they are private to their folder stay out.
      head -n 8 "engine/$h" | grep -q "^// Private" && continue
      echo "#include \"engine/$h\""
    done
  done
  echo
  echo "#endif"
} > "$out.tmp"
mv "$out.tmp" "$out"
