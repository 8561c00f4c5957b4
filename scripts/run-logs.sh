# Sourced by run.sh: the logs of one run, kept apart from those of another
# run in the same build folder that is still going.
#
#   claim_run_logs BUILD   sets $run_slot, $run_suffix, $log (the development
#                          server's) and $game_log (the game's): 1, "",
#                          BUILD/devserver.log and BUILD/game-output.log when
#                          no other run holds them; otherwise the first N
#                          from 2 that no run holds, "-N",
#                          BUILD/devserver-N.log and BUILD/game-output-N.log
#
# Whatever else a run must not share with another of the folder (a road's
# store and writable folder) is named with $run_suffix, so it is the run's
# own for as long as the slot is.
#
# A run holds its slot with a lock on BUILD/.run-N.lock, taken on a
# descriptor that the shell keeps open and that everything the run starts
# inherits: the slot is held for as long as the run, its server or its
# game lives (a server a killed run left behind still writes its log), and
# free again once they are gone, whatever ended them.
# Needs: fail.

claim_run_logs() {
  local build=$1 slot suffix
  for ((slot = 1; slot <= 99; ++slot)); do
    suffix=
    [ "$slot" -eq 1 ] || suffix="-$slot"
    exec {run_slot_fd}>>"$build/.run$suffix.lock"
    if flock -n "$run_slot_fd"; then
      run_slot=$slot
      run_suffix=$suffix
      log="$build/devserver$suffix.log"
      game_log="$build/game-output$suffix.log"
      return 0
    fi
    exec {run_slot_fd}>&-
  done
  fail "99 runs in $build are going: no logs of its own are left for this one"
}
