#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Perft speed next to stockfish's: the same positions and depths, in one run on one machine.

    python3 tools/perft_speed.py [--perft build/release/perft] [--stockfish PATH] [--runs 3] [--core 2]

Both programs run pinned to one core; their runs alternate, and each side's best run is reported.
Stockfish is timed from the "go perft" command to its "Nodes searched" line, with its start-up
excluded.
"""

import argparse
import re
import shutil
import subprocess
import time

CASES = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5),
]


PIN = []


def ours(perft, fen, depth):
    out = subprocess.run(PIN + [perft, str(depth)] + fen.split(), capture_output=True, text=True, check=True).stdout
    nodes = int(re.search(r"Nodes: (\d+)", out).group(1))
    ms = float(re.search(r"Time: (\d+) ms", out).group(1))
    return nodes, ms


def theirs(stockfish, fen, depth):
    proc = subprocess.Popen(PIN + [stockfish], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    proc.stdin.write("uci\nisready\n")
    proc.stdin.flush()
    while proc.stdout.readline().strip() != "readyok":
        pass
    proc.stdin.write(f"position fen {fen}\ngo perft {depth}\n")
    proc.stdin.flush()
    start = time.perf_counter()
    while True:
        line = proc.stdout.readline()
        if line.startswith("Nodes searched"):
            break
    ms = (time.perf_counter() - start) * 1000.0
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    proc.wait()
    return int(line.split()[-1]), ms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--perft", default="build/release/perft")
    parser.add_argument("--stockfish", default=shutil.which("stockfish") or "/usr/games/stockfish")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--core", type=int, default=2, help="the core both run on; -1 leaves them unpinned")
    args = parser.parse_args()
    if args.core >= 0:
        PIN.extend(["taskset", "-c", str(args.core)])
    for fen, depth in CASES:
        runs_ours, runs_theirs = [], []
        for _ in range(args.runs):
            runs_ours.append(ours(args.perft, fen, depth))
            runs_theirs.append(theirs(args.stockfish, fen, depth))
        best_ours = min(runs_ours, key=lambda r: r[1])
        best_theirs = min(runs_theirs, key=lambda r: r[1])
        if best_ours[0] != best_theirs[0]:
            print(f"node counts differ: {best_ours[0]} against {best_theirs[0]}")
        for name, (nodes, ms) in (("kestrove", best_ours), ("stockfish", best_theirs)):
            print(f"{name:9} depth {depth} {fen[:40]:40} {nodes:>11} nodes {ms:8.0f} ms "
                  f"{nodes / ms / 1000:7.1f} Mnps")
        print(f"{'ratio':9} {best_theirs[1] / best_ours[1]:.2f} times stockfish's speed")


if __name__ == "__main__":
    main()
