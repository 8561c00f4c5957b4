#!/usr/bin/env bash
# Prints the port the development server is to listen on (run.sh asks it):
# VM_DEVSERVER_PORT when that is set and free; otherwise DEFAULT (8642), or
# the next free port after it when another program holds it. A port named
# in VM_DEVSERVER_PORT is never swapped for another: the user chose it.
# Exits with 1 and one line on stderr when no port can be had.
#   scripts/devserver-port.sh [DEFAULT]
# The check connects to 127.0.0.1: a port something accepts on is taken.
set -euo pipefail

# A free port refuses the connection at once. One that neither accepts nor
# refuses it in time (a listener whose backlog is full, or a check a loaded
# machine did not get to) is taken: a port is never called free on a guess.
taken() {
  local status=0
  timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null || status=$?
  [ "$status" -ne 1 ]
}

# run.sh asks, and may be killed with SIGKILL meanwhile: once it is gone
# (this script then has another parent) no more ports are tried for no one.
asker=$PPID
asker_gone() {
  local stat fields
  read -r stat </proc/$$/stat
  # The parent's id comes after the program's name, in parentheses, and
  # the state.
  read -ra fields <<<"${stat##*) }"
  [ "${fields[1]}" != "$asker" ]
}

is_port() {
  [[ "$1" =~ ^[0-9]{1,5}$ ]] && [ "$1" -ge 1 ] && [ "$1" -le 65535 ]
}

if [ -n "${VM_DEVSERVER_PORT:-}" ]; then
  port=$VM_DEVSERVER_PORT
  if ! is_port "$port"; then
    echo "VM_DEVSERVER_PORT='$port' is not a port number (1 to 65535)" >&2
    exit 1
  fi
  if taken "$port"; then
    echo "port $port (VM_DEVSERVER_PORT) is taken by another program;" \
      "name a free one, or unset VM_DEVSERVER_PORT to let run.sh pick one" >&2
    exit 1
  fi
  echo "$port"
  exit 0
fi

first=${1:-8642}
if ! is_port "$first"; then
  echo "'$first' is not a port number (1 to 65535)" >&2
  exit 1
fi
last=$((first + 100))
[ "$last" -le 65535 ] || last=65535
for ((port = first; port <= last; ++port)); do
  asker_gone && exit 1
  if ! taken "$port"; then
    [ "$port" -eq "$first" ] || echo "port $first is taken by another program; using $port" >&2
    echo "$port"
    exit 0
  fi
done
echo "ports $first to $last are all taken; set VM_DEVSERVER_PORT to a free port" >&2
exit 1
