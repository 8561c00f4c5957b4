#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game.
# With no display the game runs headless and writes a screenshot.
# Unless VM_SERVER_URL names a server, the local development server
# (tools/devserver) is started for the run and stopped after it.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

server_pid=
if [ -z "${VM_SERVER_URL:-}" ]; then
  port="${VM_DEVSERVER_PORT:-8642}"
  build/release/tools/devserver/devserver --port "$port" > build/release/devserver.log 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
  export VM_SERVER_URL="http://127.0.0.1:$port/router.php"
  echo "development server on 127.0.0.1:$port (log: build/release/devserver.log)"
fi

build/release/app/desktop/vastmerel "$@"
