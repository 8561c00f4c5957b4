#!/usr/bin/env python3
"""Holds every include of the engine and the game to the module graph.

The graph is read from the vm_module() calls of CMakeLists.txt: a module may
include its own headers and those of the modules it DEPENDS on, directly or
through them; nothing else. vm_topics() lines cut one module into topic
folders, lowest first: a file there may include its own topic, the topics
before it and what the module depends on. Prints file:line and the offending include for
each breach and exits 1 when there is one.
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
cmake = open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8').read()

calls = re.findall(r'^\s*(vm_module|vm_umbrella|vm_topics)\(([^)]*)\)', cmake, re.M)
folders = {}   # target -> folder
deps = {}      # target -> direct dependencies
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
        below_topic = list(deps[module])
        for topic in topics:
            target = f'{module}/{topic}'
            folders[target] = f'{folders[module]}/{topic}'
            deps[target] = below_topic
            below_topic = [target]
        deps[module] = deps[module] + below_topic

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


include_re = re.compile(r'^\s*#\s*include\s*"((?:engine|game)/[^"]+)"')
breaches = []
for top in ('engine', 'game'):
    for dirpath, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if not name.endswith(('.h', '.hpp', '.cpp', '.c')):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), root)
            own = module_of(path)
            if own is None:
                continue   # the umbrella header sits above every module
            allowed = below(own)
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = include_re.match(line)
                    if not m:
                        continue
                    target = module_of(m.group(1))
                    if target is None or target in allowed:
                        continue
                    breaches.append(f'{path}:{number}: includes {m.group(1)} '
                                    f'({own} may not see {target})')

for breach in breaches:
    print(breach)
if breaches:
    print(f'layering: {len(breaches)} include(s) point to a module that is not below the includer')
    sys.exit(1)
