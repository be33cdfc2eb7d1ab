#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How soon UCI engines answer stop and ponderhit, side by side, on free and on loaded cores.

    python3 tools/stop_latency.py ENGINE [ENGINE ...] [--threads 1,4,8] [--cores 7-14] [--load 1,2]
                                  [--rounds 20] [--hash 128]

For each thread count and load, every engine runs in one process pinned with taskset to as many
cores of --cores as it has threads, and is asked --rounds times, the engines taking turns:
- stop: `go infinite` on a middlegame position, `stop` after a random 0.3 to 1 s, then the
  milliseconds until its `bestmove`;
- ponderhit: `go ponder` with 10 ms left on both clocks, `ponderhit` after a random 0.3 to 1 s, then
  the milliseconds until its `bestmove`: with the clock that short the answer is due at once.
A load of L runs (L - 1) busy loops per engine thread on the same cores while the engine searches,
so that L threads want every core (2: the cores are oversubscribed twice over). Prints per engine
and setting the median, the 90th percentile and the worst answer.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smp_speed import end_engine, parse_cores, start_engine  # noqa: E402

FENS = [
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
    "r3r1k1/1pqb1pb1/2n2p1p/p1B3p1/2P4P/5NP1/PP2PPB1/R2Q1RK1 w - - 1 17",
    "2rq1rk1/3p1npp/ppb1pp2/2b5/2P1PP2/PPN5/KQ2B1PP/2BR3R b - - 2 19",
]


class Engine:
    def __init__(self, command, cores, threads, hash_mb):
        pinned = ",".join(str(c) for c in cores[:threads])
        self.name = command
        self.proc, self.send, self.read_until = start_engine(["taskset", "-c", pinned, command])
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name OwnBook value false")
        self.send(f"setoption name Hash value {hash_mb}")
        self.send(f"setoption name Threads value {threads}")
        self.send("isready")
        self.read_until("readyok")

    def answer_ms(self, go, command, rng):
        """Milliseconds from command (sent a random while after go) to bestmove."""
        self.send("position fen " + rng.choice(FENS))
        self.send(go)
        time.sleep(rng.uniform(0.3, 1.0))
        start = time.monotonic()
        self.send(command)
        self.read_until("bestmove")
        elapsed = (time.monotonic() - start) * 1000
        self.send("isready")
        self.read_until("readyok")
        return elapsed

    def close(self):
        end_engine(self.proc, self.send)


def busy_loops(cores, count):
    """count busy processes spread over cores; the caller ends them."""
    loops = []
    for i in range(count):
        core = cores[i % len(cores)]
        loops.append(subprocess.Popen(["taskset", "-c", str(core), sys.executable, "-c", "while True: pass"]))
    return loops


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(share * (len(values) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs="+")
    parser.add_argument("--threads", default="1,4,8")
    parser.add_argument("--cores", default="7-14")
    parser.add_argument("--load", default="1,2", help="threads that want each core: 1 free, 2 twice over")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    cores = parse_cores(args.cores)
    counts = [int(t) for t in args.threads.split(",")]
    if max(counts) > len(cores):
        raise SystemExit(f"{max(counts)} threads need as many cores; --cores gives {len(cores)}")
    rng = random.Random(args.seed)
    print("| threads | load | engine | stop: median | 90 % | worst | ponderhit: median | 90 % | worst |")
    print("|---|---|---|---|---|---|---|---|---|")
    for load in (int(v) for v in args.load.split(",")):
        for threads in counts:
            engines = [Engine(e, cores, threads, args.hash) for e in args.engines]
            loops = busy_loops(cores[:threads], (load - 1) * threads)
            stops = {i: [] for i in range(len(engines))}
            hits = {i: [] for i in range(len(engines))}
            try:
                for _ in range(args.rounds):
                    for i, engine in enumerate(engines):
                        stops[i].append(engine.answer_ms("go infinite", "stop", rng))
                        hits[i].append(engine.answer_ms("go ponder wtime 10 btime 10", "ponderhit", rng))
            finally:
                for loop in loops:
                    loop.kill()
                    loop.wait()
                for engine in engines:
                    engine.close()
            for i, engine in enumerate(engines):
                s, h = stops[i], hits[i]
                print(f"| {threads} | {load} | {engine.name} | {statistics.median(s):.1f} | {percentile(s, 0.9):.1f} | "
                      f"{max(s):.1f} | {statistics.median(h):.1f} | {percentile(h, 0.9):.1f} | {max(h):.1f} |",
                      flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
