#!/usr/bin/env python3
"""check-layering.py on small fixture trees: includes down the module graph
pass and the others fail with their file and line; in a module cut into
topic folders a topic sees itself and the topics before it, the module's
root and the modules above see every topic, and a folder beside the topics
fails. Then the project's own CMakeLists.txt: in every module it cuts into
topics, an include from a topic to a later one fails."""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, 'check-layering.py')
# The checker read in this process: a run per case would spend most of the
# test starting interpreters.
_spec = importlib.util.spec_from_file_location('check_layering', SCRIPT)
check_layering = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layering)

CMAKE = '''\
vm_module(engine_base engine/base)
vm_module(engine_text engine/text DEPENDS engine_base)
vm_module(game_ui game/ui DEPENDS engine_text)
vm_module(game_feat game/feat DEPENDS game_ui)
vm_module(game_other game/other DEPENDS game_ui)
vm_module(game_flow game/flow DEPENDS game_feat game_other)
vm_topics(game_feat low mid high)
'''


def include(*paths):
    return ''.join(f'#include "{path}"\n' for path in paths)


def make_tree(test, files, cmake=CMAKE):
    root = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, root)
    files = dict(files)
    files['CMakeLists.txt'] = cmake
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    return root


def run_check(root):
    """The exit status and what the checker prints, as a run of it would."""
    breaches = check_layering.check(root)
    out = ''.join(f'{breach}\n' for breach in breaches)
    return (1, out) if breaches else (0, out)


class Layering(unittest.TestCase):
    def test_includes_between_modules_and_topics(self):
        # (includer, included, passes)
        cases = [
            ('engine/text/A.cpp', 'engine/base/B.h', True),
            ('engine/base/A.cpp', 'engine/text/B.h', False),
            ('game/ui/A.cpp', 'engine/base/B.h', True),           # through engine_text
            ('game/ui/A.cpp', 'game/feat/low/B.h', False),
            ('game/other/A.cpp', 'game/feat/low/B.h', False),     # a sibling feature
            # Topics: each sees itself and the ones before it.
            ('game/feat/low/A.cpp', 'game/feat/low/B.h', True),
            ('game/feat/high/A.cpp', 'game/feat/low/B.h', True),
            ('game/feat/mid/A.h', 'game/ui/B.h', True),
            ('game/feat/low/A.cpp', 'game/feat/mid/B.h', False),
            ('game/feat/mid/A.h', 'game/feat/high/B.h', False),
            ('game/feat/low/A.cpp', 'game/feat/high/B.h', False),
            # A topic's stand-ins belong to it.
            ('game/feat/low/desktop/A.cpp', 'game/feat/high/B.h', False),
            ('game/feat/high/A.cpp', 'game/feat/low/desktop/B.h', True),
            # The module's root sees every topic; no topic sees the root.
            ('game/feat/A.cpp', 'game/feat/high/B.h', True),
            ('game/feat/high/A.cpp', 'game/feat/B.h', False),
            # What depends on the module sees all its topics.
            ('game/flow/A.cpp', 'game/feat/high/B.h', True),
            ('game/flow/A.cpp', 'game/feat/low/B.h', True),
        ]
        for includer, included, passes in cases:
            with self.subTest(f'{includer} -> {included}'):
                root = make_tree(self, {includer: '// one line\n' + include(included), included: ''})
                code, out = run_check(root)
                if passes:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(f'{includer}:2: includes {included}', out)
                    self.assertEqual(out.count('\n'), 1, out)

    def test_a_run_prints_each_breach_and_fails(self):
        root = make_tree(self, {'game/feat/low/A.cpp': include('game/feat/high/B.h', 'game/other/C.h'),
                                'game/feat/high/A.cpp': include('game/feat/low/B.h')})
        run = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertEqual(run.stdout.splitlines(), [
            'game/feat/low/A.cpp:1: includes game/feat/high/B.h (game_feat/low may not see game_feat/high)',
            'game/feat/low/A.cpp:2: includes game/other/C.h (game_feat/low may not see game_other)',
            'layering: 2 breach(es): an include that points to a module that is not below the includer, '
            'or a folder outside the topics'])
        run = subprocess.run([sys.executable, SCRIPT, '--root', make_tree(self, {})],
                             capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, ''))

    def test_a_folder_beside_the_topics(self):
        cases = [
            ('game/feat/other/A.cpp', False),
            ('game/feat/other/deeper/A.h', False),
            ('game/feat/desktop/A.cpp', True),      # the module's stand-ins
            ('game/feat/notes/README.md', True),    # no sources in it
            ('game/ui/any/A.cpp', True),            # a module without topics
        ]
        for path, passes in cases:
            with self.subTest(path):
                code, out = run_check(make_tree(self, {path: ''}))
                if passes:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn('game/feat/other/: a folder of game_feat that is none of its topics '
                                  '(low mid high)', out)

    def test_the_projects_topics_hold_their_order(self):
        with open(os.path.join(os.path.dirname(HERE), 'CMakeLists.txt'), encoding='utf-8') as f:
            cmake = f.read()
        modules = {m.group(1): m.group(2) for m in
                   re.finditer(r'^\s*vm_module\((\S+)\s+(\S+)', cmake, re.M)}
        topics = [(m.group(1), m.group(2).split()) for m in
                  re.finditer(r'^\s*vm_topics\((\S+)\s+([^)]*)\)', cmake, re.M)]
        self.assertTrue(topics)
        for module, names in topics:
            folder = modules[module]
            for lower, upper in zip(names, names[1:]):
                with self.subTest(f'{folder}: {lower} -> {upper}'):
                    up = f'{folder}/{lower}/A.cpp'
                    down = f'{folder}/{upper}/B.cpp'
                    root = make_tree(self, {up: include(f'{folder}/{upper}/B.h'),
                                            down: include(f'{folder}/{lower}/A.h')}, cmake)
                    code, out = run_check(root)
                    self.assertEqual(code, 1, out)
                    self.assertIn(f'{up}:1: includes {folder}/{upper}/B.h '
                                  f'({module}/{lower} may not see {module}/{upper})', out)
                    self.assertNotIn(down, out)


if __name__ == '__main__':
    unittest.main()
