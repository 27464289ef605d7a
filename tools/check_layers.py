#!/usr/bin/env python3
"""Checks that every include of the program's own headers points down the layers, and that no
two files include each other through any path.

The layers, lowest first; folders on one line are peers and may not include each other:
"""
import os
import re
import sys

LAYERS = [
    ["core"],
    ["data"],
    ["ui"],
    ["settlement"],
    ["catalogue", "staff", "reminders", "operators"],
    ["stats"],
    ["cards"],
    ["consumption"],
    ["maintenance", "demo"],
    ["app"],
]
RANK = {folder: rank for rank, peers in enumerate(LAYERS) for folder in peers}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([^"]+)"', re.M)


def units(root):
    """Maps each unit (folder/name without extension) to the units its files include."""
    graph = {}
    for folder in RANK:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for dirpath, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                file = os.path.join(dirpath, name)
                unit = os.path.splitext(os.path.relpath(file, root))[0]
                with open(file, encoding="utf-8") as f:
                    text = f.read()
                targets = graph.setdefault(unit, {})
                for m in INCLUDE.finditer(text):
                    target = os.path.splitext(m.group(1) + "/" + m.group(2))[0]
                    if target != unit:
                        targets.setdefault(target, os.path.relpath(file, root))
    return graph


def wrong_way(graph):
    found = []
    for unit, targets in sorted(graph.items()):
        source = unit.split("/")[0]
        for target, file in sorted(targets.items()):
            folder = target.split("/")[0]
            if folder not in RANK:
                found.append(f"{file}: includes {target} from a folder outside the layers")
            elif folder != source and RANK[folder] >= RANK[source]:
                way = "sideways" if RANK[folder] == RANK[source] else "up"
                found.append(f"{file}: includes {target}.h ({way}: {source} -> {folder})")
    return found


def circles(graph):
    """Strongly connected groups of more than one unit (Tarjan, iterative)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))
            elif child not in index:
                index[child] = low[child] = counter[0]
                counter[0] += 1
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(graph.get(child, {})))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
    return groups


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = units(root)
    problems = wrong_way(graph)
    problems += ["circle: " + " <-> ".join(group) for group in circles(graph)]
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print(f"layers: {len(graph)} units, every include points down, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
