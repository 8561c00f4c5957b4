#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game.
# With no display the game runs headless and writes a screenshot.
# The game talks to the local development server unless VM_SERVER_URL names another.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/desktop/vastmerel "$@"
