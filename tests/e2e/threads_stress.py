#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Many short searches with several threads, ended every way a front end ends them.

    threads_stress.py ENGINE [SEARCHES] [THREADS]

UCI: go movetime, go depth, go nodes, go infinite and go ponder ended by stop or ponderhit at a
random moment, isready during the search, quit in the middle of a search and the end of input.
Protocol 2: moves to answer, "?" to move now, analysis left with exit or changed by moves, ping
during a search. Every search must end in time (a hang fails), every go exactly one bestmove,
every engine move exactly one move line, no move ever in analysis, every ping its pong, and every
engine must exit with status 0. Under the sanitizers a report also ends the engine with an error.
"""

import queue
import random
import re
import subprocess
import sys
import threading
import time

TIMEOUT = 60.0  # seconds any single answer may take, even in a sanitizer build

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2k5/3q4/7p/7p/7P/4b1K1/8/r1B2r2 b - - 8 80",  # long check sequences: never with a depth limit alone
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
]
MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")


class Engine:
    def __init__(self, binary, threads):
        self.proc = subprocess.Popen([binary, "--threads", str(threads)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.errors = []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._pump_errors, daemon=True).start()

    @staticmethod
    def _pump(stream, into):
        for line in stream:
            into.put(line.rstrip("\n"))
        into.put(None)

    def _pump_errors(self):
        for line in self.proc.stderr:
            self.errors.append(line.rstrip("\n"))

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def wait_for(self, test, what):
        """The lines up to and including the first that passes test."""
        seen = []
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise SystemExit(f"FAIL: no {what} within {TIMEOUT:.0f} s; last lines: {seen[-5:]}")
            if line is None:
                raise SystemExit(f"FAIL: the engine ended waiting for {what}; last lines: {seen[-5:]}")
            seen.append(line)
            if test(line):
                return seen

    def pending(self):
        out = []
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return out
            if line is None:
                raise SystemExit(f"FAIL: the engine ended; last lines: {out[-5:]}")
            out.append(line)

    def finish(self, how):
        if how == "quit":
            self.send("quit")
        self.proc.stdin.close()
        try:
            status = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise SystemExit(f"FAIL: the engine did not exit after {how}")
        rest = []
        while True:
            line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                break
            rest.append(line)
        time.sleep(0.05)
        if status != 0:
            raise SystemExit(f"FAIL: exit status {status} after {how}; stderr: {self.errors[-20:]}")
        return rest


def bestmoves(lines):
    return [line for line in lines if line.startswith("bestmove")]


def pause(rng, most_ms):
    time.sleep(rng.uniform(0, most_ms) / 1000.0)


def uci_session(binary, threads, searches, rng):
    e = Engine(binary, threads)
    e.send("uci")
    e.wait_for(lambda l: l == "uciok", "uciok")
    e.send("setoption name OwnBook value false")
    for n in range(searches):
        kind = rng.choice(["movetime", "depth", "nodes", "infinite", "ponder-stop", "ponder-hit", "isready"])
        e.send(f"position fen {rng.choice([f for f in FENS if kind != 'depth' or 'r1B2r2' not in f])}")
        if kind in ("movetime", "depth", "nodes", "isready"):
            go = {"movetime": f"go movetime {rng.randint(1, 15)}", "depth": f"go depth {rng.randint(1, 5)}",
                  "nodes": f"go nodes {rng.randint(1, 20000)}", "isready": "go movetime 20"}[kind]
            e.send(go)
            if kind == "isready":
                pause(rng, 10)
                e.send("isready")
                lines = e.wait_for(lambda l: l == "readyok", "readyok during a search")
                if not bestmoves(lines):
                    lines += e.wait_for(lambda l: l.startswith("bestmove"), "bestmove after isready")
            else:
                lines = e.wait_for(lambda l: l.startswith("bestmove"), f"bestmove of {go}")
        else:
            e.send("go infinite" if kind == "infinite" else "go ponder wtime 1000 btime 1000 movestogo 10")
            pause(rng, 15)
            early = bestmoves(e.pending())
            if early:
                raise SystemExit(f"FAIL: {early[0]} before stop or ponderhit ({kind}, search {n})")
            e.send("ponderhit" if kind == "ponder-hit" else "stop")
            lines = e.wait_for(lambda l: l.startswith("bestmove"), f"bestmove after {kind}")
        time.sleep(0.002)
        extra = bestmoves(e.pending())
        if len(bestmoves(lines)) + len(extra) != 1:
            raise SystemExit(f"FAIL: {len(bestmoves(lines)) + len(extra)} bestmove lines for one go ({kind}, search {n})")
        word = bestmoves(lines)[0].split()[1]
        if not MOVE.match(word):
            raise SystemExit(f"FAIL: '{bestmoves(lines)[0]}' names no move ({kind}, search {n})")
    # quit in the middle of a search: the search gives its bestmove first.
    e.send(f"position fen {FENS[1]}")
    e.send("go infinite")
    pause(rng, 20)
    rest = e.finish("quit")
    if len(bestmoves(rest)) != 1:
        raise SystemExit(f"FAIL: quit during a search gave {len(bestmoves(rest))} bestmove lines")
    # The end of input in the middle of a search ends the program too.
    e = Engine(binary, threads)
    e.send("uci")
    e.wait_for(lambda l: l == "uciok", "uciok")
    e.send(f"position fen {FENS[2]}")
    e.send("go infinite")
    pause(rng, 20)
    e.finish("end of input")


def protocol2_session(binary, threads, searches, rng):
    e = Engine(binary, threads)
    e.send("xboard")
    e.send("protover 2")
    e.wait_for(lambda l: "done=1" in l, "the feature line")
    e.send(f"cores {threads}")
    e.send("post")
    for n in range(searches):
        fen = rng.choice(FENS[:4])
        kind = rng.choice(["st", "movenow", "analysis", "ping"])
        e.send("force")
        e.send(f"setboard {fen}")
        if kind == "analysis":
            e.send("analyze")
            pause(rng, 15)
            if rng.random() < 0.5:
                e.send("exit")
            else:
                e.send("undo")  # nothing to take back after a set-up: the analysis goes on
                pause(rng, 5)
                e.send("exit")
            e.send(f"ping {n}")
            lines = e.wait_for(lambda l: l == f"pong {n}", f"pong {n} after analysis")
            moves = [l for l in lines if l.startswith("move ")]
            if moves:
                raise SystemExit(f"FAIL: '{moves[0]}' printed in analysis (search {n})")
            continue
        e.send("st 30" if kind == "movenow" else f"st 0.0{rng.randint(1, 5)}")
        e.send("go")
        if kind == "movenow":
            pause(rng, 15)
            e.send("?")
        if kind == "ping":
            pause(rng, 5)
            e.send(f"ping {n}")
        lines = e.wait_for(lambda l: l.startswith("move "), f"move ({kind}, search {n})")
        if kind == "ping":
            lines += e.wait_for(lambda l: l == f"pong {n}", f"pong {n}")
        e.send("force")
        e.send(f"ping x{n}")
        lines += e.wait_for(lambda l: l == f"pong x{n}", f"pong x{n}")
        moves = [l for l in lines if l.startswith("move ")]
        if len(moves) != 1:
            raise SystemExit(f"FAIL: {len(moves)} move lines for one go ({kind}, search {n})")
        if not MOVE.match(moves[0].split()[1]):
            raise SystemExit(f"FAIL: '{moves[0]}' names no move ({kind}, search {n})")
    # quit while analysing.
    e.send(f"setboard {FENS[1]}")
    e.send("analyze")
    pause(rng, 20)
    rest = e.finish("quit")
    if any(l.startswith("move ") for l in rest):
        raise SystemExit("FAIL: a move printed after quit in analysis")


def main():
    binary = sys.argv[1]
    searches = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    seed = int(time.time())
    rng = random.Random(seed)
    print(f"seed {seed}: {searches} searches per dialect with {threads} threads")
    started = time.monotonic()
    uci_session(binary, threads, searches, rng)
    protocol2_session(binary, threads, searches, rng)
    print(f"ok in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
