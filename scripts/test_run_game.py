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
named so.

start-devserver.sh (what run.sh starts the development server with) against
a stand-in server: it waits for the port for as long as the server says it
is migrating its store, past the time a silent server gets, and says so;
it gives up with a line of its own when the server ends first (the
server's own line above it; also while another program answers on the
port) or stays silent.

run-logs.sh (how run.sh names its logs): a run claims the default logs
when no other run of the build folder holds them, the next numbered pair
while one does, and the default ones again once the run that held them and
everything it started are gone."""
import os
import signal
import socket
import subprocess
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# The stand-in game: prints a road line, says it is ready, then waits for
# TERM; on TERM it ends as the headless game or the window does.
GAME = textwrap.dedent('''\
    #!/usr/bin/env bash
    mode=$1
    if [ "$mode" = headless ]; then
      trap 'echo "stopped by signal 15"; exit 143' TERM
    else
      trap 'echo stopped; exit 0' TERM
    fi
    echo "road: city (1 s)"
    [ "$mode" = quick ] && { echo stopped; exit 3; }
    if [ "$mode" = stuck ]; then
      echo "Engine: processPostTask request"
      echo "vastmerel: the road stopped: the tour stood still for 240 s at the battle step" >&2
      exit 1
    fi
    [ "$mode" = killed ] && kill -KILL $$
    touch "$READY"
    while :; do sleep 0.05; done
    ''')

DRIVER = textwrap.dedent('''\
    set -euo pipefail
    say() { echo "run.sh: $*"; }
    game_log=$LOG
    server_pid=${SERVER_PID:-}
    . "$HERE/run-game.sh"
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
        self.env = dict(os.environ, HERE=HERE, GAME=self.game, READY=self.ready,
                        LOG=os.path.join(self.dir.name, 'game-output.log'))

    def tearDown(self):
        self.dir.cleanup()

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

    def run_to_end(self, mode, sig=None):
        process = self.start(mode)
        if sig is not None:
            deadline = time.monotonic() + 20
            while not os.path.exists(self.ready):
                self.assertLess(time.monotonic(), deadline, 'the stand-in game never started')
                time.sleep(0.02)
            process.send_signal(sig)
        output, _ = process.communicate(timeout=30)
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


# The stand-in development server: says what its mode says, on stderr as
# the server does, and listens on $PORT once it is done (or never).
SERVER = textwrap.dedent('''\
    import os, socket, sys, time
    mode = sys.argv[1]
    def say(line):
        print('[devserver] ' + line, file=sys.stderr, flush=True)
    if mode == 'refused':
        say('the store /s/players.sqlite is in use by another development server, process 7 (devserver)')
        sys.exit(1)
    if mode.startswith('migrating'):
        say('migrating the store /s/players.sqlite from version 1 to 2 (1000 accounts); '
            'the port opens when it is done')
        time.sleep(float(os.environ['MIGRATION']))
        say('migrated the store /s/players.sqlite to version 2 in 3.0 s')
    if mode in ('silent', 'migrating then silent'):
        time.sleep(60)
        sys.exit(0)
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(('127.0.0.1', int(os.environ['PORT'])))
    sock.listen(8)
    say(f'listening on http://127.0.0.1:{os.environ["PORT"]} with content /c, players in /s/players.sqlite')
    time.sleep(60)
    ''')

START = textwrap.dedent('''\
    set -euo pipefail
    say() { echo "run.sh: $*"; }
    fail() {
      echo "run.sh: $*" >&2
      exit 1
    }
    server_pid=
    trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true' EXIT
    devserver_quiet_limit=$LIMIT
    . "$HERE/start-devserver.sh"
    start_devserver "$LOG" "$PORT" python3 "$SERVER" "$1"
    echo "serving"
    ''')


class StartDevserverTest(unittest.TestCase):
    LIMIT = 1  # seconds a silent server gets
    MIGRATION = 3  # seconds the stand-in migrates: past the limit

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.server = os.path.join(self.dir.name, 'server.py')
        with open(self.server, 'w') as f:
            f.write(SERVER)
        with socket.socket() as sock:
            sock.bind(('127.0.0.1', 0))
            port = sock.getsockname()[1]
        self.env = dict(os.environ, HERE=HERE, SERVER=self.server, PORT=str(port), LIMIT=str(self.LIMIT),
                        MIGRATION=str(self.MIGRATION), LOG=os.path.join(self.dir.name, 'devserver.log'))

    def tearDown(self):
        self.dir.cleanup()

    def start(self, mode):
        result = subprocess.run(['bash', '-c', START, 'run.sh', mode], env=self.env, capture_output=True,
                                text=True, timeout=60)
        return result.returncode, result.stdout.splitlines(), result.stderr.splitlines()

    def test_a_migrating_server_is_waited_for_past_the_limit_and_said_so(self):
        status, out, err = self.start('migrating')
        self.assertEqual((status, err), (0, []))
        self.assertEqual(out, [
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
                if mode == 'refused':
                    # Another program answers on the port meanwhile: it is
                    # not taken for the server.
                    with socket.socket() as other:
                        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                        other.bind(('127.0.0.1', int(port)))
                        other.listen(8)
                        status, said, err = self.start(mode)
                else:
                    status, said, err = self.start(mode)
                self.assertEqual((status, said), (1, out), err)
                self.assertEqual(err[-1], last)
                if mode == 'refused':
                    # The server's own line comes before.
                    self.assertIn('in use by another development server, process 7', err[0])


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
    echo "$run_slot $log $game_log"
    case "${HOLD:-}" in
    exec) exec sleep 60 ;;
    child) sleep 60 & echo "$!" ;;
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
        return f'{slot} {self.dir.name}/devserver{suffix}.log {self.dir.name}/game-output{suffix}.log'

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
            process.wait(timeout=10)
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
        deadline = time.monotonic() + 10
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
