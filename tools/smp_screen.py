#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Screens a position file for searches that go wrong with threads or several lines, through UCI.

    python3 tools/smp_screen.py ENGINE POSITIONS (--threads 2,4,8 | --lines 2,3,4) [--rounds 2]
                                [--cores 7-14] [--depth D] [--calibrate 1:7] [--recalibrate]
                                [--write-depths FILE]
                                [--timeout 60] [--flag 1.5] [--hash 128] [--option NAME=VALUE ...]

Each position is searched to one depth with one thread and one line (the reference), and then with
each thread count of --threads (one line) or each line count of --lines (one thread), --rounds runs
each. Every run is a fresh process, pinned with taskset to as many cores of --cores as it has
threads, that gets `setoption name Threads`/`MultiPV`, `position fen`, `go depth D`; its time is
the wall time from `go` to `bestmove`. A run that has not answered after --timeout seconds is
stopped and counts with that time, marked ">" (a lower bound of its cost). Within a round the
settings take turns in an order that rotates from one position to the next, so that drifts of
the machine hit them alike.

The depth of a position is --depth, or the one its line gives (`FEN ; depth D`), or else the
deepest depth whose thinking line came within the upper end of --calibrate seconds in one
reference search (`go infinite`; --recalibrate ignores the file's depths). A position whose
deepest such depth took less than a quarter of the lower end is left out: the next depth costs so
much more that none fits the window. --write-depths writes the file back with the depths so found,
so that later screens (and other builds with the same one-thread tree) search the same depths.

Every run is compared with the median of its position's reference runs:
- threads: the gain, reference time / run time (2.0 is twice as fast);
- lines: the cost, run time / reference time (3.0 takes three times as long).

The summary gives per setting the median over all runs, the quartiles, the worst run, the median
nodes per second against the reference, and how many runs were slower than one thread, more
than 3 times slower, or stopped. Each run that is slow is listed with its position, depth and
times: for threads, a run that takes more than --flag times the reference; for k lines, one that
costs more than --flag times k.

Lines of POSITIONS are FEN, optionally followed by fields after ";" (`depth D`; anything else is
ignored). Lines starting with # are comments.
"""

import argparse
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_speed import end_engine, parse_cores, quartiles, start_engine  # noqa: E402


def read_positions(path):
    """(fen, depth or None, the line as read) for every position of the file."""
    positions = []
    for raw in open(path):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split(";")]
        depth = None
        for field in fields[1:]:
            words = field.split()
            if len(words) == 2 and words[0] == "depth":
                depth = int(words[1])
        positions.append((fields[0], depth, line))
    return positions


def info_fields(line):
    """The numbers of an info line by name, and whether it is a bound (not a finished line)."""
    words = line.split()
    found = {}
    for key in ("depth", "multipv", "nodes", "nps", "time"):
        if key in words:
            i = words.index(key)
            if i + 1 < len(words) and words[i + 1].isdigit():
                found[key] = int(words[i + 1])
    return found, "lowerbound" in words or "upperbound" in words


class Engine:
    """A fresh engine process set up for one search."""

    def __init__(self, engine, cores, threads, lines, hash_mb, options):
        pinned = ",".join(str(c) for c in cores[:threads])
        self.proc, self.send, self.read_until = start_engine(["taskset", "-c", pinned, engine])
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name OwnBook value false")
        self.send(f"setoption name Hash value {hash_mb}")
        self.send(f"setoption name Threads value {threads}")
        if lines > 1:
            self.send(f"setoption name MultiPV value {lines}")
        for option in options:
            name, _, value = option.partition("=")
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.read_until("readyok")

    def go(self, fen, command, timeout):
        """Sends the search and reads up to bestmove, sending stop after timeout seconds. Returns
        the lines with their arrival in seconds after the go, the seconds to bestmove, and whether
        the stop was sent first."""
        self.send(f"position fen {fen}")
        stopped = threading.Event()

        def stop():
            stopped.set()
            self.send("stop")

        timer = threading.Timer(timeout, stop)
        start = time.monotonic()
        self.send(command)
        timer.start()
        lines = []
        for line in self.proc.stdout:
            lines.append((time.monotonic() - start, line.strip()))
            if line.startswith("bestmove"):
                break
        else:
            raise SystemExit("the engine ended before bestmove")
        elapsed = time.monotonic() - start
        timer.cancel()
        return lines, elapsed, stopped.is_set()

    def close(self):
        end_engine(self.proc, self.send)


def calibrate(args, cores, fen, low, high):
    """The deepest depth whose thinking line came within high seconds, or None when that took less
    than a quarter of low: the next depth costs so much more that no depth fits the window, and so
    short a search measures the start-up more than the search."""
    engine = Engine(args.engine, cores, 1, 1, args.hash, args.option)
    lines, _, _ = engine.go(fen, "go infinite", high)
    engine.close()
    depth, at = 1, 0.0
    for when, line in lines:
        if not line.startswith("info") or when > high:
            continue
        found, bound = info_fields(line)
        if "depth" in found and "time" in found and not bound and found["depth"] >= depth:
            depth, at = found["depth"], when
    if at < low:
        print(f"  depth {depth} took {at:.2f} s, below {low} s, and the next did not come within {high} s"
              + ("; left out" if at < low / 4 else ""), flush=True)
    return depth if at >= low / 4 else None


def run(args, cores, fen, depth, threads, lines):
    """Seconds to bestmove, whether it was stopped, and the nodes per second of its last line."""
    engine = Engine(args.engine, cores, threads, lines, args.hash, args.option)
    output, seconds, stopped = engine.go(fen, f"go depth {depth}", args.timeout)
    engine.close()
    nps = 0
    for _, line in output:
        found, _ = info_fields(line)
        if "nps" in found:
            nps = found["nps"]
    return seconds, stopped, nps


def summary(name, values, stopped_runs, slower, much_slower, nps_ratio, threads_mode):
    low, high = quartiles(values)
    worst = min(values) if threads_mode else max(values)
    verb = "gain" if threads_mode else "cost"
    text = (f"| {name} | {len(values)} | x{statistics.median(values):.2f} | {low:.2f}..{high:.2f} | x{worst:.2f} | "
            f"{slower} | {much_slower} | {stopped_runs} |")
    if threads_mode:
        text += f" x{nps_ratio:.2f} |"
    return verb, text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("positions")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--threads", help="thread counts to screen against one, e.g. 2,4,8")
    group.add_argument("--lines", help="MultiPV counts to screen against one, e.g. 2,3,4")
    parser.add_argument("--rounds", type=int, default=2, help="runs of every setting per position")
    parser.add_argument("--cores", default="7-14")
    parser.add_argument("--depth", type=int, help="one depth for every position")
    parser.add_argument("--calibrate", default="1:7", help="MIN:MAX seconds for positions without a depth")
    parser.add_argument("--recalibrate", action="store_true", help="calibrate even where the file gives a depth")
    parser.add_argument("--write-depths", help="write the positions with their depths to this file")
    parser.add_argument("--timeout", type=float, default=60, help="seconds after which a run is stopped")
    parser.add_argument("--flag", type=float, default=1.5)
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--option", action="append", default=[], help="NAME=VALUE, sent to every run")
    parser.add_argument("--count", type=int, default=0, help="the first N positions only")
    args = parser.parse_args()

    threads_mode = args.threads is not None
    settings = [int(v) for v in (args.threads or args.lines).split(",")]
    cores = parse_cores(args.cores)
    if threads_mode and max(settings) > len(cores):
        raise SystemExit(f"{max(settings)} threads need as many cores; --cores gives {len(cores)}")
    low, high = (float(v) for v in args.calibrate.split(":"))
    positions = read_positions(args.positions)
    if args.count:
        positions = positions[:args.count]
    depths_out = open(args.write_depths, "w") if args.write_depths else None

    unit = "T" if threads_mode else "L"
    ratios = {v: [] for v in settings}
    nps_ratios = {v: [] for v in settings}
    per_position = {v: [] for v in settings}
    stopped_runs = {v: 0 for v in settings}
    flagged = []
    reference_stopped = 0
    left_out = 0
    screened = []
    for index, (fen, file_depth, line) in enumerate(positions, 1):
        if args.recalibrate:
            file_depth = None
        depth = args.depth or file_depth or calibrate(args, cores, fen, low, high)
        if depth is None:
            left_out += 1
            if depths_out:
                depths_out.write(f"# left out, no depth within {args.calibrate} s: {line}\n")
            continue
        if depths_out:
            fields = [f.strip() for f in line.split(";")[1:] if not f.strip().startswith("depth ")]
            depths_out.write(" ; ".join([fen, f"depth {depth}"] + fields) + "\n")
            depths_out.flush()
        order = [0] + settings
        shift = index % len(order)
        order = order[shift:] + order[:shift]
        times = {v: [] for v in order}
        for _ in range(args.rounds):
            for v in order:
                threads, lines = (1, 1) if v == 0 else ((v, 1) if threads_mode else (1, v))
                times[v].append(run(args, cores, fen, depth, threads, lines))
        reference = statistics.median(t for t, _, _ in times[0])
        reference_nps = statistics.median(n for _, _, n in times[0]) or 1
        if any(s for _, s, _ in times[0]):
            reference_stopped += 1
        cells = [f"1{unit} {reference:6.2f}s"]
        for v in settings:
            runs = []
            for round_index, (seconds, stopped, nps) in enumerate(times[v], 1):
                ratio = reference / seconds if threads_mode else seconds / reference
                ratios[v].append(ratio)
                nps_ratios[v].append(nps / reference_nps)
                stopped_runs[v] += stopped
                runs.append(f"{'>' if stopped else ''}{seconds:.2f}")
                limit = args.flag * reference if threads_mode else args.flag * v * reference
                if seconds > limit:
                    flagged.append(f"  #{index} {v}{unit} run {round_index}: {'>' if stopped else ''}{seconds:.2f} s "
                                   f"against {reference:.2f} s ({'x%.2f slower' % (seconds / reference) if threads_mode else 'cost x%.2f' % (seconds / reference)}), "
                                   f"depth {depth}: {fen}")
            per_position[v].append(statistics.median(ratios[v][-args.rounds:]))
            cells.append(f"{v}{unit} " + "/".join(runs))
        screened.append(index)
        print(f"{index:3d} d{depth:<2d} " + "  ".join(cells) + f"  {fen}", flush=True)

    count = len(screened)
    print(f"\n{count} positions, {args.rounds} runs per setting, timeout {args.timeout:.0f} s, Hash {args.hash}"
          + (f"; {reference_stopped} reference search(es) stopped" if reference_stopped else "")
          + (f"; {left_out} left out (no depth within {args.calibrate} s)" if left_out else ""))
    if threads_mode:
        print("| threads | runs | median gain | quartiles | worst run | slower than 1 thread | over 3x slower | stopped | nps |")
        print("|---|---|---|---|---|---|---|---|---|")
    else:
        print("| lines | runs | median cost | quartiles | worst run | over 1.5x per line | over 3x per line | stopped |")
        print("|---|---|---|---|---|---|---|---|")
    for v in settings:
        values = ratios[v]
        if threads_mode:
            slower = sum(1 for r in values if r < 1)
            much = sum(1 for r in values if r < 1 / 3)
        else:
            slower = sum(1 for r in values if r > 1.5 * v)
            much = sum(1 for r in values if r > 3 * v)
        _, text = summary(str(v), values, stopped_runs[v], slower, much,
                          statistics.median(nps_ratios[v]), threads_mode)
        print(text)
    if not threads_mode:
        for v in settings:
            worst = max(range(count), key=lambda i: per_position[v][i])
            print(f"  {v} lines: the costliest position (median of its runs) x{per_position[v][worst]:.2f}: "
                  f"#{screened[worst]} {positions[screened[worst] - 1][0]}")
    limit_text = f"{args.flag} times one thread" if threads_mode else f"{args.flag} times the line count"
    print(f"\nruns slower than {limit_text}: {len(flagged)}")
    for line in flagged:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
