# Sourced by run.sh: starts the development server and waits until it
# accepts connections; ends it.
#
#   start_devserver LOG PORT COMMAND...   COMMAND in the background, its
#                                         output into LOG, its process id in
#                                         $server_pid; returns once it says
#                                         it listens on 127.0.0.1:PORT. It
#                                         gets --end-with-parent and this
#                                         shell's process id after its own
#                                         arguments (below)
#   stop_devserver                        ends the server of $server_pid, if
#                                         any, within end-within.sh's bound
#                                         (SIGKILL after it, said in a line)
#                                         and empties $server_pid
#
# Its own line is waited for, not only a connection to the port: another
# program that answers there (a port taken after it was chosen) is not the
# server, which then stops at start.
#
# The wait lasts for as long as the server lives and its last line says it
# is migrating its store ("migrating the store ...": the first start after
# an update that changed the store's schema; a store of 1,000 e-mail
# accounts takes some 20 s, each password hashed), and the script says so
# once. Otherwise the server has $devserver_quiet_limit seconds (10) from
# its start, or from its last word of a migration: a server that ends
# first, or stays silent longer, ends the script with a line saying so
# (fail), after the end of its log. The time is the machine's, to the
# millisecond ($devserver_clock, when set, names a command that prints
# it in milliseconds instead: the tests move it themselves, so that what
# they check does not hang on how fast a loaded machine runs).
# A script killed with SIGKILL runs no trap, and would leave the server
# holding the port and the store, refusing the next run. So the server
# watches the script itself (--end-with-parent: the kernel sends it SIGTERM
# once its parent ends, and it ends as on any stop, closing its store). The
# shell forks the server and the child execs it, so its parent is this
# shell ($BASHPID, also when sourced into run.sh); a server that finds
# another parent (started through a subshell) refuses to start.
# Needs: say, fail, and a $server_pid to set (run.sh stops the server when
# the script ends, with stop_devserver).

# shellcheck source=scripts/end-within.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/end-within.sh"

devserver_clock_ms() {
  if [ -n "${devserver_clock:-}" ]; then
    $devserver_clock
    return
  fi
  clock_ms
}

start_devserver() {
  local log=$1 port=$2 limit=${devserver_quiet_limit:-10}
  shift 2
  # Read here: in the forked child $BASHPID would be the child's own.
  local shell_pid=$BASHPID
  # Emptied here, not by the forked child: the wait below reads the log at
  # once, before the child may have opened it, and found no file (grep's
  # complaint on the terminal) or an earlier run's word that it listened.
  : >"$log"
  "$@" --end-with-parent "$shell_pid" >>"$log" 2>&1 &
  server_pid=$!
  local quiet_since migrating='' line
  quiet_since=$(devserver_clock_ms)
  while ! grep -q -F "] listening on http://127.0.0.1:$port " "$log"; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      server_pid=
      tail -n 10 "$log" >&2
      fail "the development server stopped at start; the lines above are the end of $log"
    fi
    line=$(tail -n 1 "$log")
    if [[ "$line" == *"] migrating the store "* ]]; then
      [ -n "$migrating" ] || say "the development server is ${line#*] }"
      migrating=1
      quiet_since=$(devserver_clock_ms)
    elif (($(devserver_clock_ms) - quiet_since >= limit * 1000)); then
      fail "the development server did not open port $port and said nothing for $limit s (see $log)"
    fi
    sleep 0.1
  done
  if [ -n "$migrating" ]; then
    line=$(grep -m 1 -F '] migrated the store ' "$log" || true)
    [ -z "$line" ] || say "the development server ${line#*] }"
  fi
}

stop_devserver() {
  [ -n "${server_pid:-}" ] || return 0
  local pid=$server_pid
  server_pid=
  end_within "$pid" "the development server"
}
