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
scripts/test_check_layering.py -q
scripts/check-file-circles.py
scripts/test_check_file_circles.py -q
scripts/check-request-names.py
scripts/test_check_request_names.py -q
scripts/test_devserver_port.py -q
scripts/test_run_game.py -q
scripts/check-format.sh
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
start=$SECONDS
cmake --preset dev >/dev/null
cmake --build --preset dev
built=$SECONDS
jobs=$(nproc 2>/dev/null || echo 2)
# Under the sanitizers the JSON kit's block pool stands aside (every block
# then comes from the checked heap), so the kit's tests run once more in an
# optimised build without them, where the pool hands out every block. That
# build is the release one ./run.sh and the benchmarks use (the test
# executable is added to it). It is built while the tests run: they leave
# the cores idle at times (a test waiting for its server's reply, a file
# synced to disk), which the build takes up.
pool_log=build/pool-tests-build.log
mkdir -p build
( cmake --preset release -DVM_TESTS=ON >/dev/null &&
  cmake --build --preset release --target game_foundation_pool_tests ) >"$pool_log" 2>&1 &
pool_build=$!
# One CTest test per test executable; each writes a JUnit report, from which
# the tests that ran are added up below. Two processes more than the cores,
# for the same idle moments.
rm -rf build/dev/test-results
status=0
ctest --test-dir build/dev --output-on-failure -j "$((jobs + 2))" || status=$?
tested=$SECONDS
pool_status=0
wait "$pool_build" || pool_status=$?
if [ "$pool_status" -ne 0 ]; then
  cat "$pool_log"
  echo "the release build of the optimised JSON tests failed"
  status=1
elif [ "$status" -eq 0 ]; then
  build/release/tests/game_foundation_pool_tests --gtest_brief=1 || status=$?
fi
pooled=$SECONDS
seed=$(sed -n 's/^VM_TEST_SEED:STRING=//p' build/dev/CMakeCache.txt)
echo "dev build: $(minutes $((built - start))), tests: $(minutes $((tested - built)))," \
  "optimised JSON tests (built while the tests ran): $(minutes $((pooled - tested)));" \
  "tests shuffled with seed $seed"
python3 - build/dev/test-results <<'COUNT'
import glob, sys, xml.etree.ElementTree as ET
counts = {"passed": 0, "failed": 0, "skipped": 0}
for report in glob.glob(sys.argv[1] + "/*.xml"):
    for case in ET.parse(report).iter("testcase"):
        if case.find("failure") is not None:
            counts["failed"] += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            counts["skipped"] += 1
        elif case.get("status") == "run":
            counts["passed"] += 1
print("gtest: {passed} passed, {failed} failed, {skipped} skipped".format(**counts))
COUNT
exit "$status"
