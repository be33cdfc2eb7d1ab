#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the engine's includes run one way, from each layer to itself or the layers below.

    python3 tools/check_layers.py [--graph] [SOURCE_ROOT]

The layers, bottom to top: platform, board, moves, eval, search, game, protocol, and the program's
main.cpp at the top of the tree. An include of a header from a higher layer, or of one that does
not exist, is reported with its file and line, and the exit status is 1. --graph prints the
folder-to-folder include counts as well.
"""

import argparse
import pathlib
import re
import sys

LAYERS = ["platform", "board", "moves", "eval", "search", "game", "protocol"]
MAIN = "main"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(root, path):
    rel = path.relative_to(root)
    if len(rel.parts) == 1 and rel.name == "main.cpp":
        return MAIN
    return rel.parts[0] if rel.parts[0] in LAYERS else None


def rank(layer):
    return len(LAYERS) if layer == MAIN else LAYERS.index(layer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", action="store_true", help="print the folder-to-folder include graph")
    parser.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parent.parent)
    args = parser.parse_args()
    root = pathlib.Path(args.root).resolve()

    sources = [root / "main.cpp"] if (root / "main.cpp").exists() else []
    for layer in LAYERS:
        sources += sorted((root / layer).glob("*.h")) + sorted((root / layer).glob("*.cpp"))
    if not sources:
        print(f"check_layers: no engine sources under {root}", file=sys.stderr)
        return 1

    faults = []
    graph = {}
    for path in sources:
        own = layer_of(root, path)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            where = f"{path.relative_to(root)}:{number}"
            target_layer = target.split("/")[0] if "/" in target else None
            if target_layer not in LAYERS:
                faults.append(f"{where}: includes \"{target}\", which is in no layer")
                continue
            if not (root / target).exists():
                faults.append(f"{where}: includes \"{target}\", which does not exist")
                continue
            graph[(own, target_layer)] = graph.get((own, target_layer), 0) + 1
            if rank(target_layer) > rank(own):
                faults.append(f"{where}: {own} includes \"{target}\" from the higher layer {target_layer}")

    if args.graph:
        for (source, target), count in sorted(graph.items(), key=lambda item: (rank(item[0][0]), rank(item[0][1]))):
            print(f"{source:>8} -> {target:<8} {count}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print(f"check_layers: {len(sources)} files, every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
