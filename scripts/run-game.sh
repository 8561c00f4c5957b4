# Sourced by run.sh: runs the game behind the filter of its output and ends
# the script with a last line that says how the run ended.
#
#   run_game COMMAND...   the game as a child the script waits for, its
#                         output into $game_log and, filtered by $shown
#                         (below), onto the terminal; returns the game's
#                         status. It gets --end-with-parent and this
#                         shell's process id after its own arguments: the
#                         game ends with the script, killed with SIGKILL
#                         too (as the server does, start-devserver.sh)
#   finish_run STATUS     the last line and the exit status
#   end_game              ends the game, if it still goes, within
#                         end-within.sh's bound (run.sh's EXIT trap has it,
#                         for a script that ends by other means)
#
# A signal that stops the script (TERM, INT, HUP) is passed on to the game
# as TERM (a child started in the background ignores INT), with SIGCONT
# after it for a game that was stopped; a game that has not ended within
# the bound is ended with SIGKILL, and a line says so. The script ends
# once the game has, after the filter has printed the game's last lines
# (within the bound too: what the game started, a browser it opened, may
# hold its output on, and is not waited for). A
# run a signal stopped says so in its last line and exits as a shell
# reports a program that signal ended (128 + its number), whatever the game
# made of the signal: headless it ends as a finished road does, in a window
# as a closed window does. A game that a signal ended by itself (not
# through the script) is named so too. The stop's line names only what the
# run started: the development server when it started one (its EXIT trap
# ends it), and the server VM_SERVER_URL names, when it started none, as
# left running.
# Needs: say, $game_log, $server_pid (the development server the run
# started; empty when it started none).

# shellcheck source=scripts/end-within.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/end-within.sh"

# The lines of the game's output the terminal gets, the rest going to
# $game_log only: the roads' own lines, where a picture went, and the
# game's words to whoever runs it ("vastmerel: ...": why a road stopped,
# an option refused, a picture that could not be written).
shown='^(screenshot|road: |tour: |faults: |days: |tasks: |ledger: |pictures after a tap: |level rewards: |        - |vastmerel: )'

game_pid=
stop_signal=
stop_number=
end_game() {
  local pid=${game_pid:-}
  [ -n "$pid" ] || return 0
  # A second signal while this one is being waited out has nothing more to
  # end.
  game_pid=
  end_within "$pid" "the game"
}
stop_by() {
  stop_signal=$1
  stop_number=$2
  end_game
}
trap 'stop_by TERM 15' TERM
trap 'stop_by INT 2' INT
trap 'stop_by HUP 1' HUP

run_game() {
  # The copy into the log and the terminal's lines are two processes, so
  # that the copy can be ended alone (below) and the lines it copied still
  # reach the terminal. Each reads a pipe that only this shell (until the
  # game is started) and the game write into, and execs as soon as it is
  # forked, never waiting to open a named pipe: a script killed with
  # SIGKILL before the game starts leaves them at the end of their input at
  # once, and one killed after, once the game has ended on its watch.
  local to_shown to_copy
  exec {to_shown}> >(
    trap '' TERM INT HUP
    exec grep --line-buffered -E "$shown"
  )
  local shown_pid=$!
  exec {to_copy}> >(
    trap '' TERM INT HUP
    exec tee "$game_log" >&"$to_shown" {to_shown}>&-
  )
  local copy_pid=$!
  exec {to_shown}>&-
  # Read here: in the forked child $BASHPID would be the child's own.
  local shell_pid=$BASHPID
  stdbuf -oL -eL "$@" --end-with-parent "$shell_pid" >&"$to_copy" 2>&1 {to_copy}>&- &
  game_pid=$!
  # The game's output ends once the game and what it started have let go.
  exec {to_copy}>&-
  local pid=$game_pid code=0
  # A signal that came while the game was being started had no game to go
  # to yet.
  [ -z "$stop_signal" ] || end_game
  # A trapped signal ends the wait early, and its trap ends the game: wait
  # again until the game is gone.
  while :; do
    code=0
    wait "$pid" 2>/dev/null || code=$?
    kill -0 "$pid" 2>/dev/null || break
  done
  game_pid=
  # The game's output ends with it, unless something it started (a browser
  # it opened) holds it on: that is not the game's, and not waited for.
  if ! wait_within "$copy_pid"; then
    disown "$copy_pid" 2>/dev/null || true
    kill -KILL "$copy_pid" 2>/dev/null || true
    say "the game's output was still held open $(end_bound_text) s after the game ended, by a program it started; $game_log ends there"
  fi
  wait "$copy_pid" 2>/dev/null || true
  wait "$shown_pid" 2>/dev/null || true
  return "$code"
}

finish_run() {
  local status=$1
  if [ -n "$stop_signal" ]; then
    local ended="the game was ended before the run's end, and the development server this run started ends with it"
    [ -n "${server_pid:-}" ] ||
      ended="the game was ended before the run's end; the server at ${VM_SERVER_URL:-(none named)} is not this run's and was left running"
    say "stopped by signal $stop_number (SIG$stop_signal): $ended; the game's whole output is in $game_log"
    exit $((128 + stop_number))
  fi
  if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
    say "the game was ended by signal $((status - 128)); its whole output is in $game_log"
    exit "$status"
  fi
  say "the game's whole output is in $game_log"
  exit "$status"
}
