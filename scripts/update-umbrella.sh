#!/usr/bin/env bash
# Regenerates engine/engine.h: one include per public header of every engine
# module folder, in the order CMakeLists.txt declares the modules (lowest
# first). A folder under engine/ that CMakeLists.txt does not declare as a
# module stops the script: its sources would not be built.
set -euo pipefail
cd "$(dirname "$0")/.."
out=engine/engine.h
folders=$(grep -oE '^vm_module\(engine_[a-z]+ +engine/[a-z/]+' CMakeLists.txt | awk '{print $2}')
[ -n "$folders" ] || { echo "update-umbrella: no engine modules found in CMakeLists.txt" >&2; exit 1; }
for dir in engine/*/; do
  dir=${dir%/}
  if ! grep -qx "$dir" <<<"$folders"; then
    echo "update-umbrella: $dir is not declared as a module in CMakeLists.txt" >&2
    exit 1
  fi
done
{
  echo "// Every public header of the engine. Regenerate with scripts/update-umbrella.sh."
  echo "#ifndef ENGINE_ENGINE_H"
  echo "#define ENGINE_ENGINE_H"
  for dir in $folders; do
    # Modules declared ahead of their first sources have no folder yet.
    [ -d "$dir" ] || continue
    headers=$(find "$dir" -name '*.h' | LC_ALL=C sort)
    [ -n "$headers" ] || continue
    echo
    for h in $headers; do
      # Headers that say they are private to their folder stay out.
      head -n 8 "$h" | grep -q "^// Private" && continue
      echo "#include \"$h\""
    done
  done
  echo
  echo "#endif"
} > "$out.tmp"
mv "$out.tmp" "$out"
