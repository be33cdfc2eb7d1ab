#!/usr/bin/env python3
"""Perft speed next to stockfish's: the same positions and depths, in one run on one machine.

    python3 tools/perft_speed.py [--perft build/release/perft] [--stockfish PATH] [--runs 3]

Each side is timed over several runs and the best run is reported; stockfish is timed from the
"go perft" command to its "Nodes searched" line, with its start-up excluded.
"""

import argparse
import re
import shutil
import subprocess
import time

CASES = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
]


def ours(perft, fen, depth):
    out = subprocess.run([perft, str(depth)] + fen.split(), capture_output=True, text=True, check=True).stdout
    nodes = int(re.search(r"Nodes: (\d+)", out).group(1))
    ms = float(re.search(r"Time: (\d+) ms", out).group(1))
    return nodes, ms


def theirs(stockfish, fen, depth):
    proc = subprocess.Popen([stockfish], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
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
    args = parser.parse_args()
    for fen, depth in CASES:
        best_ours = min((ours(args.perft, fen, depth) for _ in range(args.runs)), key=lambda r: r[1])
        best_theirs = min((theirs(args.stockfish, fen, depth) for _ in range(args.runs)), key=lambda r: r[1])
        if best_ours[0] != best_theirs[0]:
            print(f"node counts differ: {best_ours[0]} against {best_theirs[0]}")
        for name, (nodes, ms) in (("kestrove", best_ours), ("stockfish", best_theirs)):
            print(f"{name:9} depth {depth} {fen[:40]:40} {nodes:>11} nodes {ms:8.0f} ms "
                  f"{nodes / ms / 1000:7.1f} Mnps")


if __name__ == "__main__":
    main()
