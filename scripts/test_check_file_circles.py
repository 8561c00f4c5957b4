#!/usr/bin/env python3
"""check-file-circles.py on small fixture trees: rings inside a module are
found (directly and through others, a class's header and source as one
node, with the file and line of each include), includes across modules and
a source including its own header are no ring, and the allow-list passes a
listed ring or a part of it but not one that grew."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-file-circles.py')

CMAKE = '''\
vm_module(engine_base engine/base)
vm_module(game_feat game/feat DEPENDS engine_base)
vm_module(game_other game/other DEPENDS game_feat)
vm_topics(game_feat low high)
'''


def include(*paths):
    return ''.join(f'#include "{path}"\n' for path in paths)


class FileCircles(unittest.TestCase):
    def tree(self, files, allowed=None):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        files = dict(files)
        files['CMakeLists.txt'] = CMAKE
        if allowed is not None:
            files['scripts/file-circles-allowed.txt'] = allowed
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def check(self, root):
        run = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_rings_inside_a_module_and_what_is_none(self):
        root = self.tree({
            # A's header includes B; B's source includes A: one ring of two classes.
            'game/feat/low/A.h': include('game/feat/low/B.h'),
            'game/feat/low/A.cpp': include('game/feat/low/A.h'),
            'game/feat/low/B.h': '',
            'game/feat/low/B.cpp': include('game/feat/low/B.h', 'game/feat/low/A.h'),
            # Through others, across topic folders: C -> D -> E -> C.
            'game/feat/low/C.cpp': include('game/feat/high/D.h'),
            'game/feat/high/D.cpp': include('game/feat/high/E.h'),
            'game/feat/high/E.h': include('game/feat/low/C.h'),
            'game/feat/low/C.h': '', 'game/feat/high/D.h': '',
            # A source including its own header, and a header a file includes twice.
            'game/feat/low/F.h': '', 'game/feat/low/F.cpp': include('game/feat/low/F.h', 'game/feat/low/F.h'),
            # Across modules: each module sees only its own files.
            'game/other/X.h': include('game/feat/low/G.h'),
            'game/feat/low/G.h': '', 'game/feat/low/G.cpp': include('game/other/X.h'),
            # A desktop/ subfolder belongs to its module.
            'engine/base/P.cpp': include('engine/base/desktop/Q.h'),
            'engine/base/desktop/Q.h': '', 'engine/base/desktop/Q.cpp': include('engine/base/P.h'),
            'engine/base/P.h': '',
            # An include of a file that does not exist is no edge.
            'engine/base/R.cpp': include('engine/base/Missing.h'),
        })
        code, out = self.check(root)
        self.assertEqual(code, 1, out)
        self.assertIn('engine/base: 2 files include each other in a ring: engine/base/P engine/base/desktop/Q',
                      out)
        self.assertIn('engine/base/P.cpp:1: includes engine/base/desktop/Q', out)
        self.assertIn('engine/base/desktop/Q.cpp:1: includes engine/base/P', out)
        self.assertIn('game/feat: 2 files include each other in a ring: game/feat/low/A game/feat/low/B', out)
        self.assertIn('game/feat/low/A.h:1: includes game/feat/low/B', out)
        self.assertIn('game/feat/low/B.cpp:2: includes game/feat/low/A', out)
        self.assertIn('game/feat: 3 files include each other in a ring: '
                      'game/feat/high/D game/feat/high/E game/feat/low/C', out)
        self.assertIn('game/feat/high/E.h:1: includes game/feat/low/C', out)
        self.assertIn('file circles: 3 ring(s) of files inside a module', out)
        self.assertNotIn('/F', out)
        self.assertNotIn('/G', out)
        self.assertNotIn('game/other', out)

    def test_the_allow_list(self):
        files = {
            'game/feat/low/A.h': include('game/feat/low/B.h'),
            'game/feat/low/B.h': include('game/feat/low/A.h'),
        }
        cases = [
            ('the ring listed', '# comment\ngame/feat/low/A game/feat/low/B\n', 0, 'none inside a module (1 allowed'),
            # A ring that shrank stays allowed.
            ('a part of a listed ring', 'game/feat/low/A game/feat/low/B game/feat/low/C\n', 0, '1 allowed'),
            ('another ring listed', 'game/feat/low/A game/feat/low/C\n', 1, '1 ring(s)'),
            ('no list', None, 1, '1 ring(s)'),
        ]
        for name, allowed, code, text in cases:
            with self.subTest(name):
                got, out = self.check(self.tree(files, allowed))
                self.assertEqual(got, code, out)
                self.assertIn(text, out)

        # A listed ring that is gone is named and does not fail.
        got, out = self.check(self.tree({'game/feat/low/A.h': ''}, 'game/feat/low/A game/feat/low/B\n'))
        self.assertEqual(got, 0, out)
        self.assertIn('the allowed ring game/feat/low/A game/feat/low/B is found no more', out)

        # A ring that grew past its line fails.
        grown = dict(files)
        grown['game/feat/low/B.h'] = include('game/feat/low/C.h')
        grown['game/feat/low/C.h'] = include('game/feat/low/A.h')
        got, out = self.check(self.tree(grown, 'game/feat/low/A game/feat/low/B\n'))
        self.assertEqual(got, 1, out)
        self.assertIn('3 files include each other in a ring', out)


if __name__ == '__main__':
    unittest.main()
