# Sourced by the scripts that start processes (start-devserver.sh,
# run-game.sh): a process they started is ended within a bound, whatever it
# does with its signals. One that ignores SIGTERM, or was stopped (SIGSTOP)
# and so never sees it, would otherwise hold the script for as long as it
# pleased after the run had ended.
#
#   end_within PID NAME   SIGTERM to PID (a child of this shell) and SIGCONT
#                         after it; once the bound has passed with PID still
#                         there, SIGKILL and a line saying so, NAME its
#                         subject ("the development server"); returns once
#                         PID is gone (or, still there a bound after SIGKILL,
#                         left, in a line that names it)
#   wait_within PID       waits up to the bound for PID to end; fails if it
#                         is still there
#   clock_ms              the machine's time in milliseconds
#
# The bound is $end_bound_ms milliseconds (VM_END_BOUND_MS, which the tests
# set; 5 s otherwise): long enough for the development server to close its
# store and the game to end a road as a finished one ends, on a loaded
# machine too.
# Needs: say.

end_bound_ms=${VM_END_BOUND_MS:-5000}
if ! [[ "$end_bound_ms" =~ ^[0-9]{1,7}$ ]]; then
  echo "VM_END_BOUND_MS='$end_bound_ms' is not a number of milliseconds (the time a process the run started gets to end after SIGTERM)" >&2
  exit 1
fi
end_bound_ms=$((10#$end_bound_ms))

clock_ms() {
  # Seconds and microseconds, the separator the locale's.
  local now=${EPOCHREALTIME//[!0-9]/}
  echo $((10#$now / 1000))
}

# The bound in seconds, as the lines give it: 5, 0.5.
end_bound_text() {
  local fraction
  fraction=$(printf '%03d' $((end_bound_ms % 1000)))
  while [[ "$fraction" == *0 ]]; do fraction=${fraction%0}; done
  echo "$((end_bound_ms / 1000))${fraction:+.$fraction}"
}

wait_within() {
  local pid=$1 since
  since=$(clock_ms)
  # The shell reaps its children as they end: one that ended is no longer
  # there to signal.
  while kill -0 "$pid" 2>/dev/null; do
    (($(clock_ms) - since < end_bound_ms)) || return 1
    sleep 0.05
  done
}

end_within() {
  local pid=$1 name=$2
  kill -TERM "$pid" 2>/dev/null || true
  # A stopped process sees the TERM only once it goes on.
  kill -CONT "$pid" 2>/dev/null || true
  if ! wait_within "$pid"; then
    # Out of the shell's jobs first, whose notice of a job killed ("line
    # N: PID Killed ...") the line below says better.
    disown "$pid" 2>/dev/null || true
    kill -KILL "$pid" 2>/dev/null || true
    # SIGKILL ends a stopped process too; only one the kernel holds (a
    # read from a device that hangs) outlives it, and is not waited for.
    if ! wait_within "$pid"; then
      say "$name did not end within $(end_bound_text) s of SIGTERM, nor of SIGKILL after it; it is left as process $pid"
      return 0
    fi
    say "$name did not end within $(end_bound_text) s of SIGTERM; it was ended with SIGKILL"
    return 0
  fi
  wait "$pid" 2>/dev/null || true
}
