#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Search speed of two engine builds side by side, through the xboard protocol.

    python3 tools/search_speed.py NEW BASE [--rounds 5] [--cores 2,3] [--only bench,deep,first]

NEW and BASE are engine binaries (built beforehand, for example the baseline from its own git
worktree). Every measured search runs in a fresh process pinned to one core with taskset; the two
builds alternate (NEW, BASE, NEW, BASE, ...) so that drifts of the machine hit both alike.

  bench  the positions of game/bench.cpp at their depths, one process each; a round's speed is
         its total nodes over its total search time (from "go" to the move line)
  deep   depth 10 from the start position
  first  depth 6 from the start position in a fresh process: the start-up time (from the
         process start to its reply to "xboard"), the search's time, and the page faults and system
         time the process took during that search; then the same search repeated in that process
         and its page faults (a repeat starts from the tables the earlier searches filled, so its
         node count differs from the first search's)

Every thinking line of both builds must carry the same depth, score, node count and line; a
difference is reported and makes the exit status 1. Reported: the median nodes per second of each
build, the spread (lowest and highest round), and the ratio of the medians.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
POST_LINE = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(.*)$")
MOVE_LINE = re.compile(r"^\d+\. \.\.\. (\S+)")
KIBITZ = re.compile(r"Nodes: (\d+) QNodes: (\d+) Evals: (\d+)")


def bench_positions(source):
    """The (fen, moves, depth) entries of the bench source."""
    text = open(source).read()
    entries = []
    for fen, moves, depth in re.findall(r'\{(StartPositionFen|"[^"]*"), "([^"]*)", (\d+)\}', text):
        entries.append((START_FEN if fen == "StartPositionFen" else fen.strip('"'), moves, int(depth)))
    if not entries:
        raise SystemExit(f"no bench positions found in {source}")
    return entries


class Engine:
    def __init__(self, binary, core):
        self.proc = subprocess.Popen(["taskset", "-c", str(core), binary], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("xboard")
        self.read_until(lambda line: line.startswith("feature"))

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def read_until(self, done):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("engine ended unexpectedly")
            line = line.rstrip("\n")
            lines.append(line)
            if done(line):
                return lines

    def search(self, fen, moves, depth):
        """Thinking lines without their time column, the kibitz counts, and the seconds taken."""
        self.send("new\nforce\nsetboard " + fen)
        for move in moves.split():
            self.send(move)
        self.send(f"sd {depth}\ntime 99999999\notim 99999999\npost")
        # Nothing may be sent while the engine thinks: pending input stops the search.
        start = time.perf_counter()
        self.send("go")
        lines = self.read_until(lambda line: MOVE_LINE.match(line) is not None)
        seconds = time.perf_counter() - start
        lines += self.read_until(lambda line: line.startswith("kibitz"))
        posts = []
        for line in lines:
            m = POST_LINE.match(line)
            if m:
                posts.append((int(m.group(1)), int(m.group(2)), int(m.group(4)), m.group(5).strip()))
        kibitz = KIBITZ.search(lines[-1])
        counts = tuple(int(g) for g in kibitz.groups())
        return posts, counts, seconds

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.proc.wait()


def fresh_search(binary, core, fen, moves, depth):
    engine = Engine(binary, core)
    try:
        return engine.search(fen, moves, depth)
    finally:
        engine.close()


class Checker:
    """Keeps the first build's lines for every case and compares the other build's with them."""

    def __init__(self):
        self.reference = {}
        self.mismatches = 0

    def check(self, case, name, result):
        posts, counts = result[0], result[1]
        if case not in self.reference:
            self.reference[case] = (name, posts, counts)
            return
        ref_name, ref_posts, ref_counts = self.reference[case]
        if posts != ref_posts or counts != ref_counts:
            self.mismatches += 1
            print(f"  MISMATCH {case}: {name} differs from {ref_name}")
            for a, b in zip(ref_posts, posts):
                if a != b:
                    print(f"    {ref_name}: {a}\n    {name}: {b}")
                    break
            if len(ref_posts) != len(posts):
                print(f"    {len(ref_posts)} lines against {len(posts)}")
            if counts != ref_counts:
                print(f"    counts {ref_counts} against {counts}")


def summary(label, rates):
    med = {name: statistics.median(values) for name, values in rates.items()}
    names = list(rates)
    for name in names:
        values = rates[name]
        print(f"  {label:6} {name:4} median {med[name] / 1e6:7.3f} Mnps  spread {min(values) / 1e6:7.3f} .."
              f" {max(values) / 1e6:7.3f}  ({len(values)} rounds)")
    ratio = med[names[0]] / med[names[1]]
    pairs = [a / b for a, b in zip(rates[names[0]], rates[names[1]])]
    print(f"  {label:6} ratio new/base {ratio:.3f}  (per round {min(pairs):.3f} .. {max(pairs):.3f})")
    return ratio


def run_bench(builds, cores, rounds, positions, checker):
    rates = {name: [] for name, _ in builds}
    for r in range(rounds):
        for (name, binary), core in zip(builds, cores):
            nodes = 0
            seconds = 0.0
            for i, (fen, moves, depth) in enumerate(positions, 1):
                result = fresh_search(binary, core, fen, moves, depth)
                checker.check(f"bench {i}", name, result)
                nodes += result[1][0] + result[1][1]
                seconds += result[2]
            rates[name].append(nodes / seconds)
            print(f"  round {r + 1} {name:4} {nodes} nodes {seconds:7.3f} s {nodes / seconds / 1e6:7.3f} Mnps",
                  flush=True)
    return summary("bench", rates)


def run_deep(builds, cores, rounds, checker):
    rates = {name: [] for name, _ in builds}
    for r in range(rounds):
        for (name, binary), core in zip(builds, cores):
            result = fresh_search(binary, core, START_FEN, "", 10)
            checker.check("deep", name, result)
            nodes = result[1][0] + result[1][1]
            rates[name].append(nodes / result[2])
            print(f"  round {r + 1} {name:4} {nodes} nodes {result[2]:7.3f} s {nodes / result[2] / 1e6:7.3f} Mnps",
                  flush=True)
    return summary("deep", rates)


def process_counters(pid):
    """Minor page faults and system-time ticks of a process so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[7]), int(fields[12])


def run_first(builds, cores, rounds, checker, repeats=2):
    """Start-up time, and the first search's time and page faults against those of its repeats."""
    tick = os.sysconf("SC_CLK_TCK")
    stats = {name: {"startup": [], "first": [], "faults": [], "sys": [], "repeat faults": []} for name, _ in builds}
    for r in range(rounds):
        for (name, binary), core in zip(builds, cores):
            begin = time.perf_counter()
            engine = Engine(binary, core)
            stats[name]["startup"].append((time.perf_counter() - begin) * 1000)
            try:
                before = process_counters(engine.proc.pid)
                first = engine.search(START_FEN, "", 6)
                after = process_counters(engine.proc.pid)
                checker.check("first", name, first)
                stats[name]["first"].append(first[2] * 1000)
                stats[name]["faults"].append(after[0] - before[0])
                stats[name]["sys"].append((after[1] - before[1]) * 1000 / tick)
                for k in range(repeats):
                    before = process_counters(engine.proc.pid)
                    later = engine.search(START_FEN, "", 6)
                    after = process_counters(engine.proc.pid)
                    checker.check(f"repeat {k + 1}", name, later)
                    stats[name]["repeat faults"].append(after[0] - before[0])
            finally:
                engine.close()
    for name, _ in builds:
        s = {key: statistics.median(values) for key, values in stats[name].items()}
        print(f"  first  {name:4} start-up {s['startup']:6.1f} ms, first search {s['first']:6.1f} ms "
              f"(spread {min(stats[name]['first']):.1f} .. {max(stats[name]['first']):.1f}), "
              f"page faults {s['faults']:.0f}, system time {s['sys']:.0f} ms; repeats: page faults "
              f"{s['repeat faults']:.0f}")
    a, b = (statistics.median(stats[name]["first"]) for name, _ in builds)
    print(f"  first  ratio of first-search times new/base {a / b:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("new")
    parser.add_argument("base")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cores", default="2,2", help="core of NEW and core of BASE (default: both on core 2)")
    parser.add_argument("--only", default="bench,deep,first")
    parser.add_argument("--bench-source", default=os.path.join(os.path.dirname(__file__), "..", "game", "bench.cpp"))
    args = parser.parse_args()

    builds = [("new", os.path.abspath(args.new)), ("base", os.path.abspath(args.base))]
    cores = [int(c) for c in args.cores.split(",")]
    if len(cores) == 1:
        cores *= 2
    parts = args.only.split(",")
    checker = Checker()
    if "bench" in parts:
        print("bench positions, one fresh process each:", flush=True)
        run_bench(builds, cores, args.rounds, bench_positions(args.bench_source), checker)
    if "deep" in parts:
        print("depth 10 from the start position:", flush=True)
        run_deep(builds, cores, args.rounds, checker)
    if "first" in parts:
        print("depth 6 from the start position in a fresh process, then repeated in it:", flush=True)
        run_first(builds, cores, args.rounds, checker)
    if checker.mismatches:
        print(f"{checker.mismatches} cases differ between the builds")
        return 1
    print("thinking lines and counts identical in every case")
    return 0


if __name__ == "__main__":
    sys.exit(main())
