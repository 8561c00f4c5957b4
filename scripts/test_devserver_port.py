#!/usr/bin/env python3
"""devserver-port.sh against ports this test holds open itself: a default
that another program listens on is passed over for the next free one, a
port the user named is refused when taken and used when free, and a value
that is not a port is refused. Ports come from the system (port 0), so the
test never depends on 8642 being free on the machine."""
import os
import socket
import subprocess
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'devserver-port.sh')


def listener():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(('127.0.0.1', 0))
    sock.listen(8)
    return sock


def free_port():
    sock = listener()
    port = sock.getsockname()[1]
    sock.close()
    return port


def run(*args, port_env=None):
    env = dict(os.environ)
    env.pop('VM_DEVSERVER_PORT', None)
    if port_env is not None:
        env['VM_DEVSERVER_PORT'] = port_env
    return subprocess.run([SCRIPT, *map(str, args)], env=env, capture_output=True, text=True, timeout=60)


def accepts(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        return sock.connect_ex(('127.0.0.1', port)) == 0


class DevserverPortTest(unittest.TestCase):
    def setUp(self):
        self.held = listener()
        self.taken = self.held.getsockname()[1]

    def tearDown(self):
        self.held.close()

    def test_a_taken_default_is_passed_over_for_a_free_port_after_it(self):
        result = run(self.taken)
        self.assertEqual(result.returncode, 0, result.stderr)
        chosen = int(result.stdout)
        self.assertGreater(chosen, self.taken)
        self.assertFalse(accepts(chosen))
        self.assertIn(f'port {self.taken} is taken by another program; using {chosen}', result.stderr)

    def test_a_free_default_is_used_without_a_word(self):
        port = free_port()
        result = run(port)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f'{port}\n', ''))

    def test_a_named_port_is_refused_when_taken_and_used_when_free(self):
        result = run(port_env=str(self.taken))
        self.assertEqual((result.returncode, result.stdout), (1, ''))
        self.assertIn(f'port {self.taken} (VM_DEVSERVER_PORT) is taken', result.stderr)

        port = free_port()
        result = run(self.taken, port_env=str(port))
        self.assertEqual((result.returncode, result.stdout), (0, f'{port}\n'))

    def test_values_that_are_not_ports_are_refused(self):
        for value in ['abc', '0', '65536', '-1', '80 81', '123456']:
            with self.subTest(value=value):
                result = run(port_env=value)
                self.assertEqual((result.returncode, result.stdout), (1, ''))
                self.assertIn('is not a port number', result.stderr)


if __name__ == '__main__':
    unittest.main()
