#!/usr/bin/env python3
"""run-game.sh (what run.sh runs the game with) against a stand-in game: a
run ends with the game's status and the line naming its output; the
terminal gets the road's lines and why a road stopped, the developer output
stays in the log; a signal to
the script is passed on to the game and the run says it was stopped, with
128 + the signal's number, whether the game ends on it as a headless road
does (its own status 128 + 15, its line "stopped by signal 15" filtered out)
or as a window does (status 0, "stopped"); the stop's line names the
development server only when the run started one, and otherwise the server
VM_SERVER_URL names as left running; a game a signal ended by itself is
named so. A game that does not end on the stop (it ignores TERM, or was
stopped with SIGSTOP and so never saw it) gets the bound of end-within.sh
and is then ended with SIGKILL, in a line that says so; one stopped that
ends on TERM is let go on (SIGCONT) and ends by itself; the script ends
the game the same way when a signal it does not trap ends it. A program
the game started that holds its output on (a browser it opened) is not
waited for past the bound, nor ended. A script killed with SIGKILL at the
moment it starts the game (it stands still there itself), or while the
game runs, leaves no process of the run.

start-devserver.sh (what run.sh starts the development server with) against
a stand-in server: it waits for the port for as long as the server says it
is migrating its store, past the time a silent server gets, and says so;
it gives up with a line of its own when the server ends first (the
server's own line above it; also while another program answers on the
port) or stays silent. Its clock is the test's, moved only once the script
has looked (each reading counted), so nothing hangs on how fast a loaded
machine runs the script or the stand-in. A server that does not end on
TERM (it ignores it, or was stopped) is ended within the bound by
stop_devserver, which run.sh's EXIT trap calls, as the game is. Killed
with SIGKILL as it starts the server or while it waits for it, the script
leaves no process of the run.

run-logs.sh (how run.sh names its logs, and a road its store and
folders): a run claims the default logs when no other run of the build
folder holds them, the next numbered pair (and suffix) while one does, and
the default ones again once the run that held them and everything it
started are gone."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 60  # seconds anything a test waits for may take on a loaded machine
# Seconds a run killed with SIGKILL may leave a process of its own behind:
# none is left after about two, and a loaded machine gets ten times that.
GONE = 20
# The bound a process the script started gets after SIGTERM (end-within.sh),
# in milliseconds: QUICK where the stand-in is to be ended with SIGKILL,
# PATIENT where it is to end by itself, however loaded the machine.
QUICK = 500
PATIENT = 30000
# The stand-ins' interpreter itself: a launcher found on the PATH (a
# version manager's shim) may start it as a child of its own, which the
# stand-ins' watch of their parent would refuse.
PYTHON = sys.executable


def state(pid):
    """The process's state ('T' stopped, 'Z' ended but not yet reaped), or
    None once it is gone."""
    try:
        with open(f'/proc/{pid}/stat') as stat:
            return stat.read().rsplit(') ', 1)[1][0]
    except OSError:
        return None


def gone(pid):
    return state(pid) in (None, 'Z')


def pause(test, pid):
    """Stops the process (SIGSTOP) and waits until it is stopped."""
    os.kill(pid, signal.SIGSTOP)
    deadline = time.monotonic() + WAIT
    while state(pid) not in ('T', 't'):
        test.assertLess(time.monotonic(), deadline, f'process {pid} never stopped')
        time.sleep(0.02)


def wait_for(test, what, done):
    """Waits until done() holds, for as long as a loaded machine may take."""
    deadline = time.monotonic() + WAIT
    while not done():
        test.assertLess(time.monotonic(), deadline, f'{what} did not happen within {WAIT} s')
        time.sleep(0.02)


def end_leftovers(folder, pids, files):
    """Kills what a test started and left (a stand-in a failed test left
    running), named in `pids` or in `files`: each process still there whose
    environment names the test's folder, and so is the test's."""
    for path in files:
        try:
            pids.append(read_pid(path))
        except (OSError, ValueError):
            pass
    for pid in pids:
        try:
            with open(f'/proc/{pid}/environ', 'rb') as environ:
                if folder.encode() not in environ.read():
                    continue
            os.kill(pid, signal.SIGKILL)
        except (OSError, ProcessLookupError):
            pass


def read_pid(path):
    with open(path) as f:
        return int(f.read())


def run_processes(folder):
    """The processes still going that a run in the test's folder started:
    each whose environment names the folder (a forked subshell has its
    script's)."""
    mark = (folder + '/').encode()
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f'/proc/{entry}/environ', 'rb') as environ:
                if mark not in environ.read():
                    continue
        except OSError:
            continue
        if not gone(int(entry)):
            found.append(int(entry))
    return found


def described(pid):
    """The process's program, its state and what the kernel holds it in (a
    fifo_open: an open of a named pipe no one opens at its other end)."""
    parts = []
    for name in ('comm', 'wchan'):
        try:
            with open(f'/proc/{pid}/{name}') as f:
                parts.append(f.read().strip())
        except OSError:
            parts.append('?')
    return f'{pid} {parts[0]} ({state(pid)}, in {parts[1]})'


def assert_nothing_left(test, folder):
    """Waits until no process of the run in `folder` is left, for GONE
    seconds; those still there then are named in the failure, and ended."""
    deadline = time.monotonic() + GONE
    while True:
        left = run_processes(folder)
        if not left:
            return
        if time.monotonic() > deadline:
            named = ', '.join(described(pid) for pid in left)
            end_leftovers(folder, list(left), [])
            test.fail(f'{GONE} s after the script was killed these were left: {named}')
        time.sleep(0.02)


# With $AT_START set, a driver stands still (SIGSTOP to itself) at the
# moment it starts a program that watches it (--end-with-parent: the game,
# the server), before it forks it, for the test to kill it there with
# SIGKILL. Bash runs the trap in the script itself before each command.
STOP_AT_START = textwrap.dedent('''\
    if [ -n "${AT_START:-}" ]; then
      set -T
      trap '[[ $BASH_COMMAND != *--end-with-parent* ]] || kill -STOP $$' DEBUG
    fi
    ''')


def stood_still(pid):
    return state(pid) in ('T', 't')

# How a stand-in keeps the watch the game and the server take with
# --end-with-parent PID (game/foundation/device/ParentWatch): SIGTERM once
# its parent ends, and no start when PID is not its parent. Run as a
# program, it takes the watch and runs the rest of its command line in its
# place, so the bash stand-in game keeps it.
WATCH = textwrap.dedent('''\
    import ctypes, os, signal, sys
    def end_with_parent(pid):
        ctypes.CDLL(None).prctl(1, int(signal.SIGTERM))  # PR_SET_PDEATHSIG
        if os.getppid() != pid:
            print(f'process {pid} is not the parent', file=sys.stderr, flush=True)
            sys.exit(1)
    if sys.argv[0] == '-c':
        end_with_parent(int(sys.argv[1]))
        os.execvp(sys.argv[2], sys.argv[2:])
    ''')

# The stand-in game: prints a road line, says it is ready (its process id
# in $READY), then waits for TERM; on TERM it ends as the headless game or
# the window does, or, deaf, not at all. One that leaves starts a program
# that holds its output on (its process id in $LEFT) and ends.
GAME = textwrap.dedent('''\
    #!/usr/bin/env bash
    mode=$1
    if [ "${2:-}" = --end-with-parent ]; then
      exec "$PYTHON" -c "$WATCH" "$3" "$0" "$mode"
    fi
    if [ "$mode" = headless ]; then
      trap 'echo "stopped by signal 15"; exit 143' TERM
    elif [ "$mode" = deaf ]; then
      trap '' TERM
    else
      trap 'echo stopped; exit 0' TERM
    fi
    echo "road: city (1 s)"
    if [ "$mode" = leaves ]; then
      sleep 3600 &
      echo $! >"$LEFT"
      exit 0
    fi
    [ "$mode" = quick ] && { echo stopped; exit 3; }
    if [ "$mode" = stuck ]; then
      echo "Engine: processPostTask request"
      echo "vastmerel: the road stopped: the tour stood still for 240 s at the battle step" >&2
      exit 1
    fi
    [ "$mode" = killed ] && kill -KILL $$
    echo $$ >"$READY.new"
    mv "$READY.new" "$READY"
    while :; do sleep 0.05; done
    ''')

DRIVER = STOP_AT_START + textwrap.dedent('''\
    set -euo pipefail
    say() { echo "run.sh: $*"; }
    game_log=$LOG
    server_pid=${SERVER_PID:-}
    . "$HERE/run-game.sh"
    trap end_game EXIT
    status=0
    run_game "$GAME" "$1" || status=$?
    finish_run "$status"
    ''')


class RunGameTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.game = os.path.join(self.dir.name, 'game')
        with open(self.game, 'w') as f:
            f.write(GAME)
        os.chmod(self.game, 0o755)
        self.ready = os.path.join(self.dir.name, 'ready')
        self.left = os.path.join(self.dir.name, 'left')
        self.env = dict(os.environ, HERE=HERE, GAME=self.game, READY=self.ready, LEFT=self.left,
                        LOG=os.path.join(self.dir.name, 'game-output.log'), WATCH=WATCH,
                        PYTHON=PYTHON)
        self.env.pop('VM_END_BOUND_MS', None)
        self.process = None
        self.pids = []

    def tearDown(self):
        self.end_leftovers()
        self.dir.cleanup()

    def end_leftovers(self):
        """Ends the script and the stand-ins a failed case left."""
        running = self.process and self.process.poll() is None
        if running:
            self.process.kill()
        # The game before the script's output is read to its end: the
        # filter of the game's output holds it, and ends with the game.
        end_leftovers(self.dir.name, self.pids, [self.ready, self.left])
        if running:
            self.process.communicate(timeout=WAIT)

    def start(self, mode):
        # A shell started with a signal ignored (a job run in the background
        # ignores SIGINT) cannot trap it: the driver starts with each
        # signal the test sends at its default, as from a terminal.
        def default_signals():
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(sig, signal.SIG_DFL)
        return subprocess.Popen(['bash', '-c', DRIVER, 'run.sh', mode], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                preexec_fn=default_signals)

    def run_to_end(self, mode, sig=None, paused=False, timeout=120):
        """Runs the script to its end; with a signal, sends it once the game
        is ready (and, paused, stopped with SIGSTOP)."""
        process = self.process = self.start(mode)
        if sig is not None:
            deadline = time.monotonic() + WAIT
            while not os.path.exists(self.ready):
                self.assertLess(time.monotonic(), deadline, 'the stand-in game never started')
                time.sleep(0.02)
            self.pids.append(read_pid(self.ready))
            if paused:
                pause(self, self.pids[-1])
            process.send_signal(sig)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.end_leftovers()
            self.fail(f'the script did not end within {timeout} s')
        return process.returncode, output.strip().splitlines()

    def test_a_run_that_ends_by_itself_keeps_the_games_status(self):
        status, lines = self.run_to_end('quick')
        self.assertEqual(status, 3)
        self.assertEqual(lines[0], 'road: city (1 s)')
        self.assertTrue(lines[-1].startswith("run.sh: the game's whole output is in "), lines)

    def test_a_road_that_stops_says_why_in_the_terminal_and_its_developer_output_stays_in_the_log(self):
        status, lines = self.run_to_end('stuck')
        self.assertEqual(status, 1)
        self.assertEqual(lines[:2], ['road: city (1 s)',
                                     'vastmerel: the road stopped: the tour stood still for 240 s at the battle step'])
        self.assertNotIn('Engine: processPostTask request', lines)
        with open(self.env['LOG']) as log:
            self.assertIn('Engine: processPostTask request', log.read())

    def test_a_stop_by_a_signal_is_said_and_exits_128_plus_it_in_both_modes(self):
        for mode in ('headless', 'window'):
            for sig, name in ((signal.SIGTERM, 'TERM'), (signal.SIGINT, 'INT'), (signal.SIGHUP, 'HUP')):
                with self.subTest(mode=mode, signal=name):
                    if os.path.exists(self.ready):
                        os.remove(self.ready)
                    status, lines = self.run_to_end(mode, sig)
                    self.assertEqual(status, 128 + int(sig), lines)
                    self.assertTrue(lines[-1].startswith(f'run.sh: stopped by signal {int(sig)} (SIG{name})'),
                                    lines)
                    with open(self.env['LOG']) as log:
                        # The game was told (TERM) and ended as it does.
                        self.assertIn('stopped', log.read())

    def test_the_stops_line_names_the_development_server_only_when_the_run_started_one(self):
        other = 'http://192.0.2.7:9000/router.php'
        for started in (True, False):
            with self.subTest(started=started):
                if os.path.exists(self.ready):
                    os.remove(self.ready)
                self.env.pop('SERVER_PID', None)
                if started:
                    self.env['SERVER_PID'] = '4242'
                self.env['VM_SERVER_URL'] = other
                status, lines = self.run_to_end('headless', signal.SIGTERM)
                self.assertEqual(status, 128 + 15, lines)
                last = lines[-1]
                self.assertTrue(last.startswith('run.sh: stopped by signal 15 (SIGTERM): the game was ended'), last)
                self.assertEqual('development server' in last, started, last)
                self.assertEqual(f'the server at {other} is not this run\'s and was left running' in last,
                                 not started, last)
                self.assertIn("the game's whole output is in ", last)

    def test_a_game_a_signal_ended_by_itself_is_named_so(self):
        status, lines = self.run_to_end('killed')
        self.assertEqual(status, 128 + 9)
        self.assertTrue(lines[-1].startswith('run.sh: the game was ended by signal 9'), lines)

    def test_a_game_that_does_not_end_on_the_stop_is_ended_within_the_bound(self):
        killed = 'run.sh: the game did not end within 0.5 s of SIGTERM; it was ended with SIGKILL'
        # The game, whether it was stopped (SIGSTOP) before the signal, the
        # signal the script gets, the bound, and whether SIGKILL ends it.
        for mode, paused, sig, bound, by_kill in (
                ('deaf', False, signal.SIGTERM, QUICK, True),
                ('deaf', True, signal.SIGINT, QUICK, True),
                # Let go on, it sees the TERM and ends by itself.
                ('headless', True, signal.SIGHUP, PATIENT, False),
                # A signal the script does not trap ends it: its EXIT trap
                # ends the game.
                ('deaf', False, signal.SIGUSR1, QUICK, True)):
            with self.subTest(mode=mode, paused=paused, signal=sig.name):
                if os.path.exists(self.ready):
                    os.remove(self.ready)
                self.env['VM_END_BOUND_MS'] = str(bound)
                status, lines = self.run_to_end(mode, sig, paused, timeout=WAIT)
                trapped = sig != signal.SIGUSR1
                # (A process a signal ended has its negative as its status.)
                self.assertEqual(status, 128 + int(sig) if trapped else -int(sig), lines)
                shown = lines[:-1] if trapped else lines
                self.assertEqual(shown, ['road: city (1 s)'] + [killed] * by_kill, lines)
                self.assertTrue(gone(self.pids[-1]), 'the stand-in game is still there')
                if trapped:
                    self.assertTrue(lines[-1].startswith(f'run.sh: stopped by signal {int(sig)} ({sig.name})'),
                                    lines)

    def test_a_script_killed_with_sigkill_ends_its_game(self):
        # No trap runs: the game learns of the script's end from the
        # kernel (--end-with-parent) and ends as on a stop.
        process = self.process = self.start('headless')
        wait_for(self, 'the stand-in game started', lambda: os.path.exists(self.ready))
        game = read_pid(self.ready)
        self.pids.append(game)
        process.kill()
        wait_for(self, 'the game ended', lambda: gone(game))
        # The output's filter ends once the game's output closes.
        process.communicate(timeout=WAIT)
        with open(self.env['LOG']) as log:
            self.assertIn('stopped by signal 15', log.read())

    def test_a_script_killed_with_sigkill_as_it_starts_the_game_or_while_it_runs_leaves_nothing(self):
        # At the start the script stands still just before it forks the
        # game, what takes the game's output started by then; running, the
        # game has said it is ready. No trap runs, and nothing may wait for
        # a game that never comes.
        for moment in ('start', 'running'):
            with self.subTest(moment=moment):
                if os.path.exists(self.ready):
                    os.remove(self.ready)
                self.env.pop('AT_START', None)
                if moment == 'start':
                    self.env['AT_START'] = '1'
                process = self.process = self.start('headless')
                if moment == 'start':
                    wait_for(self, "the script stood still at the game's start", lambda: stood_still(process.pid))
                else:
                    wait_for(self, 'the stand-in game started', lambda: os.path.exists(self.ready))
                    self.pids.append(read_pid(self.ready))
                process.kill()
                process.wait(timeout=WAIT)
                assert_nothing_left(self, self.dir.name)
                process.communicate(timeout=WAIT)
                self.assertEqual(os.path.exists(self.ready), moment == 'running', 'the game started')

    def test_a_program_the_game_left_holding_its_output_is_neither_waited_for_nor_ended(self):
        self.env['VM_END_BOUND_MS'] = str(QUICK)
        status, lines = self.run_to_end('leaves', timeout=WAIT)
        left = read_pid(self.left)
        self.pids.append(left)
        log = self.env['LOG']
        self.assertEqual(status, 0, lines)
        self.assertEqual(lines, [
            'road: city (1 s)',
            f"run.sh: the game's output was still held open 0.5 s after the game ended, by a program it started; "
            f"{log} ends there",
            f"run.sh: the game's whole output is in {log}"])
        self.assertFalse(gone(left), 'the program the game started was ended')


# The stand-in development server: says what its mode says, on stderr as
# the server does, and listens on $PORT once it is done (or never), its
# process id in $PIDFILE. A migration lasts until the test lets it end
# ($GO). It ends on TERM as the server does (once it goes on, if it was
# stopped), or, deaf, not at all.
SERVER = WATCH + textwrap.dedent('''\
    import os, signal, socket, sys, time
    mode = sys.argv[1]
    if '--end-with-parent' in sys.argv:
        end_with_parent(int(sys.argv[sys.argv.index('--end-with-parent') + 1]))
    signal.signal(signal.SIGTERM, signal.SIG_IGN if mode == 'deaf' else lambda *_: sys.exit(0))
    def say(line):
        print('[devserver] ' + line, file=sys.stderr, flush=True)
    if mode == 'refused':
        say('the store /s/players.sqlite is in use by another development server, process 7 (devserver)')
        sys.exit(1)
    if mode.startswith('migrating'):
        say('migrating the store /s/players.sqlite from version 1 to 2 (1000 accounts); '
            'the port opens when it is done')
        while not os.path.exists(os.environ['GO']):
            time.sleep(0.02)
        say('migrated the store /s/players.sqlite to version 2 in 3.0 s')
    if mode in ('silent', 'migrating then silent'):
        time.sleep(3600)
        sys.exit(0)
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(('127.0.0.1', int(os.environ['PORT'])))
    sock.listen(8)
    with open(os.environ['PIDFILE'], 'w') as pidfile:
        pidfile.write(str(os.getpid()))
    say(f'listening on http://127.0.0.1:{os.environ["PORT"]} with content /c, players in /s/players.sqlite')
    time.sleep(3600)
    ''')

# The script's clock is the test's: the milliseconds in $CLOCK, moved only
# by the test; each reading is counted in $READINGS, so the test knows the
# script has looked at the time since it moved it. (The bound of a server's
# end runs on the machine's clock.) Serving, it ends once the test closes
# its input, and ends the server as run.sh does.
START = STOP_AT_START + textwrap.dedent('''\
    set -euo pipefail
    say() { echo "run.sh: $*"; }
    fail() {
      echo "run.sh: $*" >&2
      exit 1
    }
    server_pid=
    . "$HERE/start-devserver.sh"
    trap stop_devserver EXIT
    test_clock() {
      echo >>"$READINGS"
      cat "$CLOCK"
    }
    devserver_clock=test_clock
    devserver_quiet_limit=$LIMIT
    start_devserver "$LOG" "$PORT" "$PYTHON" "$SERVER" "$1"
    echo "serving"
    read -r _ || true
    ''')


class StartDevserverTest(unittest.TestCase):
    LIMIT = 1  # seconds a silent server gets
    WAIT = WAIT

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.server = os.path.join(self.dir.name, 'server.py')
        with open(self.server, 'w') as f:
            f.write(SERVER)
        with socket.socket() as sock:
            sock.bind(('127.0.0.1', 0))
            port = sock.getsockname()[1]
        self.clock = os.path.join(self.dir.name, 'clock')
        self.readings = os.path.join(self.dir.name, 'readings')
        self.go = os.path.join(self.dir.name, 'go')
        self.set_clock(0)
        self.pidfile = os.path.join(self.dir.name, 'pid')
        self.env = dict(os.environ, HERE=HERE, SERVER=self.server, PORT=str(port), LIMIT=str(self.LIMIT),
                        CLOCK=self.clock, READINGS=self.readings, GO=self.go, PIDFILE=self.pidfile, PYTHON=PYTHON,
                        LOG=os.path.join(self.dir.name, 'devserver.log'))
        self.env.pop('VM_END_BOUND_MS', None)
        self.script = None
        self.pids = []

    def tearDown(self):
        self.end_leftovers()
        self.dir.cleanup()

    def end_leftovers(self):
        """Ends the script and the stand-in a failed case left."""
        if self.script and self.script.poll() is None:
            self.script.kill()
            self.script.communicate()
        end_leftovers(self.dir.name, self.pids, [self.pidfile])

    def set_clock(self, seconds):
        with open(self.clock + '.new', 'w') as f:
            f.write(str(int(seconds * 1000)))
        os.replace(self.clock + '.new', self.clock)

    def read_count(self):
        try:
            with open(self.readings) as f:
                return f.read().count('\n')
        except FileNotFoundError:
            return 0

    def wait_until(self, what, done):
        deadline = time.monotonic() + self.WAIT
        while not done():
            self.assertLess(time.monotonic(), deadline, what)
            self.assertIsNone(self.script.poll(), f'the script ended before {what}')
            time.sleep(0.02)

    def move_clock(self, seconds):
        """Moves the clock, then waits until the script has read it."""
        before = self.read_count()
        self.set_clock(seconds)
        # The second reading after the move began after it.
        self.wait_until('the script read the clock', lambda: self.read_count() >= before + 2)

    def logged(self, text):
        with open(self.env['LOG']) as log:
            return text in log.read()

    def start(self, mode):
        self.script = subprocess.Popen(['bash', '-c', START, 'run.sh', mode], env=self.env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True)

    def finish(self):
        try:
            out, err = self.script.communicate(timeout=self.WAIT)
        except subprocess.TimeoutExpired:
            self.end_leftovers()
            self.fail(f'the script did not end within {self.WAIT} s')
        return self.script.returncode, out.splitlines(), err.splitlines()

    def migrate_past_the_limit(self):
        """Starts a migrating server and lets its migration end once the
        script has said so and the clock has gone past the limit meanwhile."""
        said = self.script.stdout.readline()
        self.assertTrue(said.startswith('run.sh: the development server is migrating'), said)
        self.move_clock(3 * self.LIMIT)
        open(self.go, 'w').close()
        return said.rstrip('\n')

    def test_a_migrating_server_is_waited_for_past_the_limit_and_said_so(self):
        self.start('migrating')
        migrating = self.migrate_past_the_limit()
        status, out, err = self.finish()
        self.assertEqual((status, err), (0, []))
        self.assertEqual([migrating] + out, [
            'run.sh: the development server is migrating the store /s/players.sqlite from version 1 to 2 '
            '(1000 accounts); the port opens when it is done',
            'run.sh: the development server migrated the store /s/players.sqlite to version 2 in 3.0 s',
            'serving'])

    def test_a_server_that_ends_or_stays_silent_is_given_up_with_a_line(self):
        log, port = self.env['LOG'], self.env['PORT']
        migrating = ('run.sh: the development server is migrating the store /s/players.sqlite from version 1 '
                     'to 2 (1000 accounts); the port opens when it is done')
        silent = f'run.sh: the development server did not open port {port} and said nothing for 1 s (see {log})'
        for mode, out, last in (
                ('refused', [], f'run.sh: the development server stopped at start; the lines above are the end '
                                f'of {log}'),
                ('silent', [], silent),
                ('migrating then silent', [migrating], silent)):
            with self.subTest(mode=mode):
                for leftover in (self.readings, self.go, self.env['LOG']):
                    if os.path.exists(leftover):
                        os.remove(leftover)
                self.set_clock(0)
                said = []
                with socket.socket() as other:
                    if mode == 'refused':
                        # Another program answers on the port meanwhile: it
                        # is not taken for the server. The clock stands
                        # still: the server ends before any limit.
                        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                        other.bind(('127.0.0.1', int(port)))
                        other.listen(8)
                        self.start(mode)
                    elif mode == 'silent':
                        self.start(mode)
                        # The limit passes once the script has begun to
                        # count: a second reading begins after the first.
                        self.wait_until('the script read the clock', lambda: self.read_count() >= 2)
                        self.set_clock(self.LIMIT)
                    else:
                        self.start(mode)
                        said.append(self.migrate_past_the_limit())
                        # Silent from the migration's last word on, for the
                        # limit: the clock moves once the script has read
                        # the time after that word (a second reading after
                        # it began after it).
                        self.wait_until('the server said it migrated',
                                        lambda: self.logged('] migrated the store'))
                        readings = self.read_count()
                        self.wait_until('the script looked again', lambda: self.read_count() >= readings + 2)
                        self.set_clock(4 * self.LIMIT)
                    status, rest, err = self.finish()
                said += rest
                self.assertEqual((status, said), (1, out), err)
                self.assertEqual(err[-1], last)
                if mode == 'refused':
                    # The server's own line comes before.
                    self.assertIn('in use by another development server, process 7', err[0])

    def test_a_server_that_does_not_end_on_term_is_ended_within_the_bound(self):
        killed = 'run.sh: the development server did not end within 0.5 s of SIGTERM; it was ended with SIGKILL'
        # The server, whether it was stopped (SIGSTOP) before the script
        # ends, the bound, and whether SIGKILL ends it.
        for mode, paused, bound, by_kill in (
                ('deaf', False, QUICK, True),
                ('deaf', True, QUICK, True),
                # Let go on, it sees the TERM and ends by itself.
                ('ready', True, PATIENT, False)):
            with self.subTest(mode=mode, paused=paused):
                self.env['VM_END_BOUND_MS'] = str(bound)
                self.start(mode)
                self.assertEqual(self.script.stdout.readline(), 'serving\n')
                server = read_pid(self.pidfile)
                self.pids.append(server)
                if paused:
                    pause(self, server)
                status, out, err = self.finish()
                self.assertEqual((status, out, err), (0, [killed] if by_kill else [], []))
                self.assertTrue(gone(server), 'the stand-in server is still there')

    def test_a_script_killed_with_sigkill_ends_its_server_and_frees_the_port(self):
        # No trap runs: the server learns of the script's end from the
        # kernel (--end-with-parent) and ends as on SIGTERM.
        self.start('ready')
        self.assertEqual(self.script.stdout.readline(), 'serving\n')
        server = read_pid(self.pidfile)
        self.pids.append(server)
        self.script.kill()
        self.script.communicate(timeout=self.WAIT)
        wait_for(self, 'the server ended', lambda: gone(server))
        port = int(self.env['PORT'])
        with socket.socket() as probe:
            self.assertNotEqual(probe.connect_ex(('127.0.0.1', port)), 0, 'the port still answers')
        with socket.socket() as again:
            again.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            again.bind(('127.0.0.1', port))  # a next run's server can have it

    def test_a_script_killed_with_sigkill_as_it_starts_its_server_or_waits_for_it_leaves_nothing(self):
        # At the start the script stands still just before it forks the
        # server; waiting, the server is migrating its store.
        for moment in ('start', 'migrating'):
            with self.subTest(moment=moment):
                self.env.pop('AT_START', None)
                if moment == 'start':
                    self.env['AT_START'] = '1'
                    self.start('ready')
                    wait_for(self, "the script stood still at the server's start",
                             lambda: stood_still(self.script.pid))
                else:
                    self.start('migrating')
                    said = self.script.stdout.readline()
                    self.assertTrue(said.startswith('run.sh: the development server is migrating'), said)
                self.script.kill()
                self.script.wait(timeout=WAIT)
                assert_nothing_left(self, self.dir.name)
                self.script.communicate(timeout=WAIT)
                self.assertFalse(os.path.exists(self.pidfile), 'the server started serving')


# Claims a run's logs and prints them; with HOLD, keeps them: `exec` holds
# them in this process, `child` in a child that outlives it.
CLAIM = textwrap.dedent('''\
    set -euo pipefail
    fail() {
      echo "run.sh: $*" >&2
      exit 1
    }
    . "$HERE/run-logs.sh"
    claim_run_logs "$BUILD"
    echo "$run_slot [$run_suffix] $log $game_log"
    case "${HOLD:-}" in
    exec) exec sleep 3600 ;;
    child) sleep 3600 & echo "$!" ;;
    esac
    ''')


class RunLogsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, HERE=HERE, BUILD=self.dir.name)
        self.held = []

    def tearDown(self):
        for process in self.held:
            process.kill()
            process.wait()
        self.dir.cleanup()

    def logs(self, slot):
        suffix = '' if slot == 1 else f'-{slot}'
        return f'{slot} [{suffix}] {self.dir.name}/devserver{suffix}.log {self.dir.name}/game-output{suffix}.log'

    def claim(self, hold=None):
        env = dict(self.env, HOLD=hold or '')
        process = subprocess.Popen(['bash', '-c', CLAIM], env=env, stdout=subprocess.PIPE, text=True)
        with process.stdout:
            line = process.stdout.readline().strip()
            if hold == 'child':
                self.held.append(ChildProcess(int(process.stdout.readline())))
        if hold == 'exec':
            self.held.append(process)
        else:
            process.wait(timeout=60)
        return line

    def test_a_run_beside_another_gets_logs_of_its_own_until_the_other_is_gone(self):
        self.assertEqual(self.claim(), self.logs(1), 'nothing holds the default ones')
        self.assertEqual(self.claim('exec'), self.logs(1))
        self.assertEqual(self.claim('child'), self.logs(2))
        self.assertEqual(self.claim(), self.logs(3))
        # The first run ends: its logs are free. The second's child (a
        # server a killed run left) still holds the second's.
        first = self.held.pop(0)
        first.kill()
        first.wait()
        self.assertEqual(self.claim(), self.logs(1))
        self.assertEqual(self.claim('exec'), self.logs(1))
        self.assertEqual(self.claim(), self.logs(3))
        second = self.held.pop(0)
        second.kill()
        second.wait()
        self.assertEqual(self.claim(), self.logs(2))


class ChildProcess:
    """A process this test did not start itself, killed and waited for by
    its process id."""
    def __init__(self, pid):
        self.pid = pid

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def wait(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                os.kill(self.pid, 0)
            except ProcessLookupError:
                return
            # Ended but not yet reaped by its adopter.
            with open(f'/proc/{self.pid}/stat') as stat:
                if stat.read().split(') ')[-1].startswith('Z'):
                    return
            time.sleep(0.02)

if __name__ == '__main__':
    unittest.main()
