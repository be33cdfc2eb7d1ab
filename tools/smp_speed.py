#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How the search scales with threads: time to depth and nodes per second, through UCI.

    python3 tools/smp_speed.py ENGINE [--threads 1,2,4,8] [--depth 11] [--cores 0-7]
                               [--positions FILE] [--count N] [--rounds 1]

Every search runs in a fresh process, pinned with taskset to as many cores of --cores as it has
threads, from empty tables: `setoption name Threads`, `position fen`, `go depth D`. The thread
counts alternate position by position, so that drifts of the machine hit them alike. For each
position the time to depth is the time of the engine's own "info depth D" line.

Reported per thread count: the median over the positions of the speed-up in time to depth against
the first thread count given (the ratio of the times, so 2.0 is twice as fast), its spread (the
quartiles and the extremes), and the median nodes per second with its ratio to the first count.
The positions are middlegame positions from engine games, one FEN a line; the built-in list is
used without --positions.
"""

import argparse
import re
import statistics
import subprocess
import sys

POSITIONS = """
r3kb1r/1pp1q3/p2p3p/4n3/4P2p/1QN2N2/PPP2nPP/2KR1B1R b kq - 2 17
3rk2r/3q2b1/ppn1b1Pp/2pnp3/Q6N/P1P2N2/1P2BPP1/R1B1K2R w KQk - 0 17
r3r1k1/1pqb1pb1/2n2p1p/p1B3p1/2P4P/5NP1/PP2PPB1/R2Q1RK1 w - - 1 17
r1b1k2r/1p3pbp/1qp1n1p1/3pPBB1/p2P3P/PNQ2N2/1P3PP1/R4RK1 b kq - 0 16
2rqk2r/3b2p1/p1n1p2p/1p1p1p2/3Pnb2/P2Q1NP1/NP2PPBP/2R2RK1 w k - 0 21
2rnk1nr/1p4p1/p1b1pp2/2b4p/P1N1P3/2N2B1P/1PPB2P1/R3K2R b KQk - 1 15
1r3rk1/p1q1bpp1/5n1p/3p1b2/2p5/1P1nPNP1/PBQN1PBP/R4RK1 w - - 2 20
r2n3r/pb1p1k1p/1p1Ppp1p/8/1P2P3/3B1NP1/P1P2P1P/1R2K2R b K - 1 16
2rq1rk1/3p1npp/ppb1pp2/2b5/2P1PP2/PPN5/KQ2B1PP/2BR3R b - - 2 19
1r1r2k1/4pp2/6p1/p1p4p/n7/1PB1P2P/P1RK1PP1/7R w - - 1 23
r1rn3k/1p3pbp/P2q3n/4p1p1/P1QpP1P1/5NNP/3B1P2/R3R1K1 w - - 1 23
n1b1k1nr/1pq1b3/2p5/4p2p/1P2Bpp1/3PP1P1/2QN3P/2B1NRK1 b k - 0 21
2r2rk1/3q1ppp/Qp2pn2/2b5/8/4P3/PP1BNPPP/R2R2K1 b - - 2 17
1rb1kb1r/p1q2ppp/2p1p3/P2pP2P/3Q4/2P2N2/2P2PP1/R1B1R1K1 b k - 0 15
r1b1k2r/1pqnbpp1/7p/p3p3/1PNp4/P1nP1NP1/3Q1PBP/R1B1R1K1 w kq - 0 15
r3k2r/pp2bppp/2q5/7b/8/PQp2N1P/5PP1/1RB1R1K1 b kq - 1 17
rn2qb1r/1p1k1pp1/2p1p3/1p1pP1Np/1P1P4/P1P1B2Q/5PPP/R4RK1 b - - 4 16
r3k1nr/1p1bbpp1/pq2p1n1/3p3P/P1pP4/2P1P1BP/1P1NQPB1/RN3RK1 b kq - 0 15
1r2k2r/1pq1bppp/p1b1p3/2pn4/P1N5/1Q1PPB1P/1P1B1PP1/R4RK1 b k - 6 16
3r3k/ppq2pb1/n6p/2P5/1P6/P4BP1/3RPP2/3Q1K2 b - - 2 22
1k1r4/bp1r1p1p/2n2p2/p3pN2/2P1N1Q1/6P1/Pq3P1P/R4RK1 w - - 1 19
rr4k1/1pqbbpp1/1npp1n1p/p7/1PP1Pp1N/P1NP2PP/2QB2B1/1R3RK1 w - - 1 19
1q4kr/1pp2p2/1n2pn1p/NR4pb/3P4/Q3PN1P/4BPP1/6K1 b - - 1 21
Nn2kb1r/5pp1/r3p2p/ppp2b2/2P1n3/4BNP1/PP3PBP/R2R2K1 b k - 1 16
2r1kq1r/1p4p1/1pnp1n2/4p2p/1PP3P1/6P1/3PP1B1/R1BQK2R w KQk - 1 19
r1br2k1/pp3pb1/2n1p1p1/2N4p/2P2B2/2N3P1/PP2PP1P/R3K2R w KQ - 0 15
1r2k2r/4qp2/1p1p1npb/pPn1p2p/P1P1P3/2N5/2Q1BPPP/R1B2RK1 w k - 2 18
r4rk1/1p2npp1/2Bp1n2/q3p1N1/3p3P/PQ1P2P1/R2NPP2/5RK1 b - - 0 20
r4rk1/1b2qppp/pp1b1n2/3p4/P2P4/2PBPR1P/6P1/RN1Q1NK1 w - - 5 21
R2q1rk1/3nbppp/1pp1p3/1bP5/1P1PN3/5NP1/3Q1P1P/4KB1R b K - 0 17
"""

INFO = re.compile(r"^info depth (\d+) .*?nodes (\d+) nps (\d+) time (\d+)")


def parse_cores(text):
    cores = []
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-")
            cores.extend(range(int(lo), int(hi) + 1))
        else:
            cores.append(int(part))
    return cores


def start_engine(command):
    """The engine process, a function that sends it a line and one that reads its lines up to and
    including the first that starts with a prefix."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def read_until(prefix):
        lines = []
        for line in proc.stdout:
            lines.append(line.strip())
            if line.startswith(prefix):
                return lines
        raise SystemExit(f"the engine ended before '{prefix}'")

    return proc, send, read_until


def end_engine(proc, send):
    """Asks the engine to quit, and kills it when it has not within ten seconds."""
    send("quit")
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def search(engine, fen, threads, depth, cores):
    """Time (ms) and nodes of the depth line, and the nps of that line."""
    pinned = ",".join(str(c) for c in cores[:threads])
    proc, send, read_until = start_engine(["taskset", "-c", pinned, engine])
    send("uci")
    read_until("uciok")
    send(f"setoption name Threads value {threads}")
    send("isready")
    read_until("readyok")
    send(f"position fen {fen}")
    send(f"go depth {depth}")
    lines = read_until("bestmove")
    send("quit")
    proc.wait()
    result = None
    for line in lines:
        m = INFO.match(line)
        if m and int(m.group(1)) == depth:
            result = (int(m.group(4)), int(m.group(2)), int(m.group(3)))
    if result is None:
        raise SystemExit(f"no depth {depth} line for {fen} with {threads} threads")
    return result


def quartiles(values):
    values = sorted(values)
    if len(values) < 4:
        return values[0], values[-1]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--depth", type=int, default=11)
    parser.add_argument("--cores", default="0-7")
    parser.add_argument("--positions", help="a file of FEN lines")
    parser.add_argument("--count", type=int, default=0, help="the first N positions only")
    parser.add_argument("--rounds", type=int, default=1, help="times each search is repeated (the median counts)")
    args = parser.parse_args()

    counts = [int(t) for t in args.threads.split(",")]
    cores = parse_cores(args.cores)
    if max(counts) > len(cores):
        raise SystemExit(f"{max(counts)} threads need as many cores; --cores gives {len(cores)}")
    text = open(args.positions).read() if args.positions else POSITIONS
    fens = [line.strip() for line in text.splitlines() if line.strip() and not line.startswith("#")]
    if args.count:
        fens = fens[:args.count]

    times = {t: [] for t in counts}
    rates = {t: [] for t in counts}
    for index, fen in enumerate(fens, 1):
        row = []
        for t in counts:
            runs = [search(args.engine, fen, t, args.depth, cores) for _ in range(args.rounds)]
            ms = statistics.median(r[0] for r in runs)
            nps = statistics.median(r[2] for r in runs)
            times[t].append(max(ms, 1))
            rates[t].append(nps)
            row.append(f"{t}T {ms:7.0f} ms {nps / 1e6:6.2f} Mnps")
        print(f"{index:2d}  " + "  ".join(row) + f"  {fen}", flush=True)

    base = counts[0]
    print(f"\n{len(fens)} positions, depth {args.depth}, time-to-depth speed-up and nodes per second against {base} thread(s):")
    for t in counts:
        ups = [b / n for b, n in zip(times[base], times[t])]
        low, high = quartiles(ups)
        nps = statistics.median(rates[t])
        print(f"  {t:3d} threads  time to depth x{statistics.median(ups):5.2f} (quartiles {low:4.2f}..{high:4.2f}, "
              f"extremes {min(ups):4.2f}..{max(ups):4.2f})   {nps / 1e6:6.2f} Mnps  x{nps / statistics.median(rates[base]):5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
