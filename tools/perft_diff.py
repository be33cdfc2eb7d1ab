#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Differential perft: compare our perft divide with stockfish's on many positions.

Positions are reached by seeded random play from six well-known test positions; stockfish lists
the legal moves (`go perft 1`) and gives the FEN of each reached position (`d`). For every position
our `perft --divide DEPTH FEN...` must list the same root moves with the same counts as stockfish's
`go perft DEPTH`. On a disagreement the script follows the first move whose count differs, one ply
deeper each time, until it reaches the position whose legal move list itself differs, and prints
that position and the moves that one side lists and the other does not.

Exit status: 0 when every position agrees, 1 on any mismatch, 2 when a tool could not be run.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys

ROOT_POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
]

MOVE_LINE = re.compile(r"^([a-h][1-8][a-h][1-8][qrbnQRBN]?):?\s+(\d+)\s*$")


class ToolError(Exception):
    pass


class Stockfish:
    """A running stockfish process spoken to over UCI."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.read_until(lambda line: line == "uciok")
        self.send("isready")
        self.read_until(lambda line: line == "readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, done):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise ToolError("stockfish ended unexpectedly")
            line = line.strip()
            lines.append(line)
            if done(line):
                return lines

    def set_position(self, fen, moves=()):
        text = "position fen " + fen
        if moves:
            text += " moves " + " ".join(moves)
        self.send(text)

    def divide(self, fen, depth, moves=()):
        """Per-move counts and the total at the given depth."""
        self.set_position(fen, moves)
        self.send("go perft %d" % depth)
        lines = self.read_until(lambda line: line.startswith("Nodes searched:"))
        counts = {}
        for line in lines:
            m = MOVE_LINE.match(line)
            if m:
                counts[m.group(1).lower()] = int(m.group(2))
        total = int(lines[-1].split(":")[1])
        return counts, total

    def fen(self, fen, moves=()):
        self.set_position(fen, moves)
        self.send("d")
        lines = self.read_until(lambda line: line.startswith("Checkers:"))
        for line in lines:
            if line.startswith("Fen: "):
                return line[5:].strip()
        raise ToolError("stockfish printed no FEN")

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


def parse_divide(output, fen):
    """The per-move counts and the total of our perft's divide output."""
    counts = {}
    total = None
    for line in output.splitlines():
        line = line.strip()
        m = MOVE_LINE.match(line)
        if m:
            move = m.group(1).lower()
            if move in counts:
                raise ToolError("perft listed %s twice for %s" % (move, fen))
            counts[move] = int(m.group(2))
        elif line.startswith("Nodes:"):
            total = int(line.split(":")[1])
    if total is None:
        raise ToolError("perft printed no Nodes line for %s" % fen)
    return counts, total


def our_divide(perft, fen, depth):
    """Runs our perft in divide mode; returns the per-move counts and the printed total."""
    cmd = [perft, "--divide", str(depth)] + fen.split()
    try:
        run = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    except (OSError, subprocess.TimeoutExpired) as err:
        raise ToolError("could not run %s: %s" % (" ".join(cmd), err))
    if run.returncode != 0:
        raise ToolError("%s exited with status %d: %s"
                        % (" ".join(cmd), run.returncode, run.stderr.strip()))
    return parse_divide(run.stdout, fen)


def find_stockfish(given):
    if given:
        return given
    found = shutil.which("stockfish")
    if found:
        return found
    if os.access("/usr/games/stockfish", os.X_OK):
        return "/usr/games/stockfish"
    return None


def random_positions(sf, count, rng, max_plies):
    """FENs reached by random play, spread evenly over the root positions; roots included."""
    seen = set()
    positions = []
    for root in ROOT_POSITIONS:
        if len(positions) < count:
            seen.add(root)
            positions.append(root)
    attempts = 0
    while len(positions) < count and attempts < count * 20:
        root = ROOT_POSITIONS[attempts % len(ROOT_POSITIONS)]
        attempts += 1
        plies = rng.randint(1, max_plies)
        moves = []
        for _ in range(plies):
            legal, _ = sf.divide(root, 1, moves)
            if not legal:
                break
            moves.append(rng.choice(sorted(legal)))
        if not moves:
            continue
        fen = sf.fen(root, moves)
        if fen not in seen:
            seen.add(fen)
            positions.append(fen)
    return positions


def narrow(sf, perft, fen, depth, divide=our_divide):
    """Follows differing counts down to the position whose move lists differ; returns a report."""
    path = []
    while True:
        ours, our_total = divide(perft, fen, depth)
        theirs, _ = sf.divide(fen, depth)
        missing = sorted(set(theirs) - set(ours))
        extra = sorted(set(ours) - set(theirs))
        if missing or extra or depth == 1:
            lines = ["  position: %s" % fen]
            if path:
                lines.append("  reached by: %s" % " ".join(path))
            if missing:
                lines.append("  legal moves our perft does not list: %s" % " ".join(missing))
            if extra:
                lines.append("  moves our perft lists that are not legal: %s" % " ".join(extra))
            if not missing and not extra:
                lines.append("  move lists agree at depth 1; our total %d, sum %d"
                             % (our_total, sum(ours.values())))
            return "\n".join(lines)
        differing = sorted(m for m in theirs if ours[m] != theirs[m])
        if not differing:
            return ("  position: %s\n  every move count agrees but our total is %d, not %d"
                    % (fen, our_total, sum(theirs.values())))
        move = differing[0]
        path.append(move)
        fen = sf.fen(fen, [move])
        depth -= 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--positions", type=int, default=300, help="number of positions")
    parser.add_argument("--depth", type=int, default=3, help="perft depth per position")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random play")
    parser.add_argument("--perft", default="build/release/perft", help="path of our perft tool")
    parser.add_argument("--stockfish", default=None, help="path of stockfish")
    parser.add_argument("--max-plies", type=int, default=40,
                        help="longest random walk from a root position")
    args = parser.parse_args()
    if args.depth < 1 or args.positions < 1 or args.max_plies < 1:
        parser.error("--depth, --positions and --max-plies must be positive")

    stockfish = find_stockfish(args.stockfish)
    if stockfish is None:
        print("perft_diff: stockfish not found", file=sys.stderr)
        return 2
    if not os.access(args.perft, os.X_OK):
        print("perft_diff: perft tool %s not found" % args.perft, file=sys.stderr)
        return 2

    sf = Stockfish(stockfish)
    mismatches = 0
    nodes = 0
    try:
        rng = random.Random(args.seed)
        positions = random_positions(sf, args.positions, rng, args.max_plies)
        for fen in positions:
            ours, our_total = our_divide(args.perft, fen, args.depth)
            theirs, their_total = sf.divide(fen, args.depth)
            nodes += their_total
            if ours == theirs and our_total == their_total:
                continue
            mismatches += 1
            print("MISMATCH at depth %d: %s (ours %d, stockfish %d)"
                  % (args.depth, fen, our_total, their_total))
            print(narrow(sf, args.perft, fen, args.depth))
    except ToolError as err:
        print("perft_diff: %s" % err, file=sys.stderr)
        return 2
    finally:
        sf.close()

    print("perft_diff: %d positions, depth %d, seed %d, %d leaf nodes, %d mismatches"
          % (len(positions), args.depth, args.seed, nodes, mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
