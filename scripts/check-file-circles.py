#!/usr/bin/env python3
"""Fails when files of one module folder include each other in a ring.

A module is a folder of a vm_module() call of CMakeLists.txt (engine/* and
game/*, topic and desktop/ subfolders included). Its files are the nodes of
a graph, a class's header and source counted as one node (the path without
its extension); `#include "<path>"` of a file of the same module is an edge.
A ring is a set of two or more nodes each of which reaches every other one
through includes (a strongly connected set): A includes B and B includes A,
directly or through others. Includes of other modules are the layering
check's business (scripts/check-layering.py), not this one's.

scripts/file-circles-allowed.txt lists rings that are known and waiting to
be cut, one per line, as the nodes of the ring separated by spaces (lines
starting with # are comments). A ring found is allowed when all its nodes
stand on one line of the list (a ring that shrank is still allowed; one that
grew is not). Allowed rings that are found no more are named, so the list
can be emptied, but do not fail the check.

Prints each ring that is not allowed, with one cycle through it and the
file and line of each include on the way, and exits 1; otherwise prints one
line. --root DIR checks another checkout (the self-test's fixtures);
--allowed FILE reads another list.
"""
import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_folders(root):
    cmake = open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8').read()
    folders = []
    for body in re.findall(r'^\s*vm_module\(([^)]*)\)', cmake, re.M):
        words = body.split()
        if len(words) >= 2 and words[1].split('/')[0] in ('engine', 'game'):
            folders.append(words[1])
    return folders


def node_of(path):
    return os.path.splitext(path)[0]


def include_graph(root, folder):
    """node -> {included node: (file, line)} for the files of one module."""
    edges = collections.defaultdict(dict)
    nodes = set()
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
            own = node_of(path)
            nodes.add(own)
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if not target.startswith(folder + '/'):
                        continue
                    if not os.path.isfile(os.path.join(root, target)):
                        continue
                    other = node_of(target)
                    if other != own and other not in edges[own]:
                        edges[own][other] = (path, number)
    return nodes, edges


def rings(nodes, edges):
    """The strongly connected sets of two or more nodes (Tarjan, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    found = []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, {})))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return sorted(found)


def cycle_through(ring, edges):
    """A shortest cycle from the ring's first node back to it, inside the ring."""
    start = ring[0]
    inside = set(ring)
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        for succ in sorted(edges.get(node, {})):
            if succ == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                path.reverse()
                return path + [start]
            if succ in inside and succ not in previous:
                previous[succ] = node
                queue.append(succ)
    return [start]


def read_allowed(path):
    allowed = []
    if not os.path.isfile(path):
        return allowed
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                allowed.append(set(line.split()))
    return allowed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--allowed', default=None)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    allowed = read_allowed(args.allowed or os.path.join(root, 'scripts', 'file-circles-allowed.txt'))

    failures = []
    allowed_found = 0
    used = set()
    for folder in module_folders(root):
        nodes, edges = include_graph(root, folder)
        for ring in rings(nodes, edges):
            covering = [i for i, entry in enumerate(allowed) if set(ring) <= entry]
            if covering:
                allowed_found += 1
                used.update(covering)
                continue
            cycle = cycle_through(ring, edges)
            lines = [f'{folder}: {len(ring)} files include each other in a ring: {" ".join(ring)}']
            for a, b in zip(cycle, cycle[1:]):
                path, number = edges[a][b]
                lines.append(f'  {path}:{number}: includes {b}')
            failures.append('\n'.join(lines))

    for i, entry in enumerate(allowed):
        if i not in used:
            print(f'file circles: the allowed ring {" ".join(sorted(entry))} is found no more; '
                  'take it off the list')
    for failure in failures:
        print(failure)
    if failures:
        print(f'file circles: {len(failures)} ring(s) of files inside a module')
        return 1
    print(f'file circles: none inside a module ({allowed_found} allowed ring(s) still there)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
