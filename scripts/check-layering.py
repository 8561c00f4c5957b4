#!/usr/bin/env python3
"""Holds every include of the engine and the game to the module graph.

The graph is read from the vm_module() calls of CMakeLists.txt: a module may
include its own headers and those of the modules it DEPENDS on, directly or
through them; nothing else. vm_topics() lines cut one module into topic
folders, lowest first: a file there may include its own topic, the topics
before it and what the module depends on; a file at the module's root sees
every topic. A module cut into topics keeps no other folder beside them (a
desktop/ folder of stand-ins excepted), so no file escapes the order.
Prints file:line and the offending include for each breach and exits 1 when
there is one. --root DIR checks another checkout (the self-test's fixtures).
"""
import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = ('.h', '.hpp', '.cpp', '.c')
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"((?:engine|game)/[^"]+)"')


def read_graph(root):
    """The folder of every target and what each target sees directly, and
    the topics of each module cut into them."""
    with open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8') as f:
        cmake = f.read()
    calls = re.findall(r'^\s*(vm_module|vm_umbrella|vm_topics)\(([^)]*)\)', cmake, re.M)
    folders = {}   # target -> folder
    deps = {}      # target -> direct dependencies
    topics_of = {}  # module -> its topic folders, lowest first
    for kind, body in calls:
        words = body.split()
        if kind == 'vm_module':
            target, folder = words[0], words[1]
            folders[target] = folder
            deps[target] = words[words.index('DEPENDS') + 1:] if 'DEPENDS' in words else []
        elif kind == 'vm_umbrella':
            deps[words[0]] = words[1:]
        else:
            # Topic folders of one module, lowest first: each sees the module's
            # own dependencies and the topics before it; what sees the module
            # sees them all.
            module, topics = words[0], words[1:]
            topics_of[module] = topics
            below_topic = list(deps[module])
            for topic in topics:
                target = f'{module}/{topic}'
                folders[target] = f'{folders[module]}/{topic}'
                deps[target] = below_topic
                below_topic = [target]
            deps[module] = deps[module] + below_topic
    return folders, deps, topics_of


def check(root):
    """Every breach, one line each."""
    folders, deps, topics_of = read_graph(root)
    closure_cache = {}

    def below(target):
        """Every target `target` may see, itself included."""
        if target not in closure_cache:
            seen = {target}
            for dep in deps.get(target, []):
                seen |= below(dep)
            closure_cache[target] = seen
        return closure_cache[target]

    # Longest folder first, so engine/platform/desktop files belong to engine/platform.
    by_folder = sorted(folders.items(), key=lambda item: -len(item[1]))

    def module_of(path):
        for target, folder in by_folder:
            if path == folder or path.startswith(folder + '/'):
                return target
        return None

    breaches = []
    # A module in topics holds its sources at its root or in a topic folder.
    for module, topics in sorted(topics_of.items()):
        folder = folders[module]
        full = os.path.join(root, folder)
        if not os.path.isdir(full):
            continue
        for name in sorted(os.listdir(full)):
            if name in topics or name == 'desktop' or not os.path.isdir(os.path.join(full, name)):
                continue
            for dirpath, _, files in os.walk(os.path.join(full, name)):
                if any(f.endswith(SOURCE_EXTENSIONS) for f in files):
                    breaches.append(f'{folder}/{name}/: a folder of {module} that is none of its '
                                    f'topics ({" ".join(topics)}); name it in its vm_topics line')
                    break

    for top in ('engine', 'game'):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                own = module_of(path)
                if own is None:
                    continue   # the umbrella header sits above every module
                allowed = below(own)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE_RE.match(line)
                        if not m:
                            continue
                        target = module_of(m.group(1))
                        if target is None or target in allowed:
                            continue
                        breaches.append(f'{path}:{number}: includes {m.group(1)} '
                                        f'({own} may not see {target})')
    return breaches


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    args = parser.parse_args()
    breaches = check(os.path.abspath(args.root))
    for breach in breaches:
        print(breach)
    if breaches:
        print(f'layering: {len(breaches)} breach(es): an include that points to a module that is not '
              'below the includer, or a folder outside the topics')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
