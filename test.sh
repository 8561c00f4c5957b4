#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/tmp}/.cache/ccache}"
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build/dev --output-on-failure -j "$jobs" --timeout 300
