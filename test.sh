#!/usr/bin/env bash
# Installs what is missing, checks the layering and the format, builds the dev
# preset (sanitizers on) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/tmp}/.cache/ccache}"
# Debug builds would otherwise key the cache on the checkout's folder, so a
# second clone of the same sources would compile everything again.
export CCACHE_NOHASHDIR=1
scripts/install-deps.sh
# The module graph, no ring of files inside a module, the handlers for the
# requests the game sends and the style hold before anything is built.
scripts/check-layering.py
scripts/check-file-circles.py
scripts/test_check_file_circles.py -q
scripts/check-request-names.py
scripts/test_check_request_names.py -q
scripts/test_devserver_port.py -q
scripts/check-format.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build/dev --output-on-failure -j "$jobs" --timeout 300
# Under the sanitizers the JSON kit's block pool stands aside (every block
# then comes from the checked heap), so the kit's tests run once more in an
# optimised build without them, where the pool hands out every block.
cmake --preset release -B build/plain -DVM_TESTS=ON -DVM_BENCH=OFF >/dev/null
json_tests=(game_foundation_json_test_json game_foundation_json_test_json_object
  game_foundation_json_test_json_block_pool game_foundation_json_test_json_strings
  game_foundation_data_test_dat_module)
cmake --build build/plain --target "${json_tests[@]}"
for test in "${json_tests[@]}"; do
  build/plain/tests/"$test" --gtest_brief=1
done
