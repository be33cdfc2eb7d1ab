#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What several best lines cost: time and nodes to depth for MultiPV counts, through UCI.

    python3 tools/multipv_speed.py ENGINE [--lines 1,2,3] [--depth 10] [--core 7]
                                   [--positions FILE] [--count 20] [--rounds 1] [--timeout 120]

Every search runs in a fresh process with one thread, pinned with taskset to one core, from empty
tables: `setoption name MultiPV`, `position fen`, `go depth D`. The line counts take turns
position by position, in an order that rotates from one position to the next, so that drifts of
the machine hit them alike. A depth is reached when its last line is reported: the time and
nodes of the engine's own "info depth D" line of the highest rank. A search that has not reached
its depth after --timeout seconds is stopped and counts with that time and its nodes so far,
marked ">" (the medians are then lower bounds where such a search lies above them).

Reported per line count: the median over the positions of the time to depth and of the nodes to
depth as a ratio to the first count given (so 1.5 costs half as much again), the quartiles and
extremes of that ratio, and the ratio divided out per line added. The positions are the 30
middlegame positions tools/smp_speed.py has built in, or a file of FEN lines.
"""

import argparse
import os
import re
import statistics
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_speed import POSITIONS, quartiles, start_engine  # noqa: E402

INFO = re.compile(r"^info depth (\d+)(?: multipv (\d+))? .*?nodes (\d+) nps (\d+) time (\d+)")


def search(engine, fen, lines, depth, core, timeout):
    """Time (ms) and nodes when the last line of the depth came, and whether the search timed out."""
    proc, send, read_until = start_engine(["taskset", "-c", str(core), engine])
    send("uci")
    read_until("uciok")
    send(f"setoption name MultiPV value {lines}")
    send("isready")
    read_until("readyok")
    send(f"position fen {fen}")
    send(f"go depth {depth}")
    timer = threading.Timer(timeout, lambda: send("stop"))
    timer.start()
    output = read_until("bestmove")
    timer.cancel()
    send("quit")
    proc.wait()
    result = None
    rank_seen = 0
    last = (timeout * 1000, 0)
    for line in output:
        m = INFO.match(line)
        if m:
            last = (max(int(m.group(5)), timeout * 1000), int(m.group(3)))
        if m and int(m.group(1)) == depth:
            rank = int(m.group(2) or 1)
            if rank >= rank_seen:
                rank_seen = rank
                result = (int(m.group(5)), int(m.group(3)), False)
    if result is None or rank_seen != lines:
        return (last[0], last[1], True)
    return result


def ratio_line(name, ratios, added):
    low, high = quartiles(ratios)
    median = statistics.median(ratios)
    per_line = f"  per line added x{median ** (1 / added):5.3f}, +{(median - 1) / added * 100:5.1f}%" if added else ""
    return (f"{name} x{median:5.3f} (quartiles {low:5.3f}..{high:5.3f}, extremes {min(ratios):5.3f}..{max(ratios):5.3f})"
            + per_line)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--lines", default="1,2,3", help="the MultiPV counts, the first the base")
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--core", type=int, default=7)
    parser.add_argument("--positions", help="a file of FEN lines")
    parser.add_argument("--count", type=int, default=20, help="the first N positions (0: all)")
    parser.add_argument("--rounds", type=int, default=1, help="times each search is repeated (the median counts)")
    parser.add_argument("--timeout", type=float, default=120, help="seconds a search may take to reach its depth")
    args = parser.parse_args()

    counts = [int(n) for n in args.lines.split(",")]
    text = open(args.positions).read() if args.positions else POSITIONS
    fens = [line.strip() for line in text.splitlines() if line.strip() and not line.startswith("#")]
    if args.count:
        fens = fens[:args.count]

    times = {n: [] for n in counts}
    nodes = {n: [] for n in counts}
    timed_out = {n: 0 for n in counts}
    for index, fen in enumerate(fens):
        order = counts[index % len(counts):] + counts[:index % len(counts)]
        row = {}
        for n in order:
            runs = [search(args.engine, fen, n, args.depth, args.core, args.timeout) for _ in range(args.rounds)]
            row[n] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
                      any(r[2] for r in runs))
        for n in counts:
            times[n].append(max(row[n][0], 1))
            nodes[n].append(row[n][1])
            if row[n][2]:
                timed_out[n] += 1
        cells = "  ".join(f"{n}L{'>' if row[n][2] else ' '}{row[n][0]:6.0f} ms {row[n][1]:10d} n" for n in counts)
        print(f"{index + 1:2d}  {cells}  {fen}", flush=True)

    base = counts[0]
    print(f"\n{len(fens)} positions, depth {args.depth}, one thread on core {args.core}, against MultiPV {base}:")
    for n in counts:
        added = n - base
        print(f"  MultiPV {n:2d}  "
              + ratio_line("time", [t / b for t, b in zip(times[n], times[base])], added))
        print("              " + ratio_line("nodes", [t / b for t, b in zip(nodes[n], nodes[base])], added))
        print(f"              median time to depth {statistics.median(times[n]):.0f} ms"
              + (f"; {timed_out[n]} search(es) stopped at {args.timeout:.0f} s" if timed_out[n] else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
