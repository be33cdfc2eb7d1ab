#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Differential perft for Chess960: our perft divide against stockfish's with UCI_Chess960.

Both programs count the same positions: the 960 start positions (all of them, or a seeded random
choice), positions from games stockfish plays against itself from random starts that still have
castling rights on both sides (mid-game), and a fixed list of castling cases that engines get
wrong. Our perft runs with --chess960 (castling written as the king taking its own rook, as
stockfish writes it then); it also prints the position in X-FEN, which stockfish must read back
as the same position. A disagreement is narrowed down as tools/perft_diff.py does it.

    python3 tools/perft960_diff.py --starts all --depth 4
    python3 tools/perft960_diff.py --starts 50 --depth 5 --seed 3
    python3 tools/perft960_diff.py --midgame 30 --depth 5
    python3 tools/perft960_diff.py --special --depth 5

Exit status: 0 when every position agrees, 1 on any mismatch, 2 when a tool could not be run.
"""

import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import perft_diff  # noqa: E402

# Castling cases: king and rook side by side, a king or a rook that does not move, a king and a
# rook that swap squares, a rook that shields its king along the first rank, castling out of check,
# rooks named by their file.
SPECIAL_POSITIONS = [
    "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1",
    "1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1",
    "4kr2/8/8/8/8/8/8/4KR2 w Kk - 0 1",
    "3rk3/8/8/8/8/8/8/3RK3 w Qq - 0 1",
    "4k3/8/8/8/8/8/8/5K1R w K - 0 1",
    "5kr1/8/8/8/8/8/8/5KR1 w Kk - 0 1",
    "4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1",
    "rR1k4/8/8/8/8/8/8/4K3 b q - 0 1",
    "4k3/8/8/8/8/8/8/qR1K3R w QK - 0 1",
    "1r2k3/8/8/8/8/8/8/RK5R w KQ - 0 1",
    "r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1",
    "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w BDbd - 0 1",
    "2r1kr2/8/8/8/8/8/8/2R1KR1q w KQkq - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
]

# The knights' squares among the five left after bishops and queen, by the start's number.
KNIGHT_PLACES = ["11000", "10100", "10010", "10001", "01100", "01010", "01001", "00110", "00101", "00011"]


def start_position(number):
    """The FEN of Chess960 start number 0..959 (518 is the standard one), rights as KQkq."""
    rank = [None] * 8
    n, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    free = [f for f in range(8) if rank[f] is None]
    rank[free[queen]] = "Q"
    free = [f for f in range(8) if rank[f] is None]
    for place, square in zip(KNIGHT_PLACES[n], free):
        if place == "1":
            rank[square] = "N"
    for piece, square in zip("RKR", [f for f in range(8) if rank[f] is None]):
        rank[square] = piece
    white = "".join(rank)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1" % (white.lower(), white)


class Stockfish960(perft_diff.Stockfish):
    """Stockfish with UCI_Chess960 on."""

    def __init__(self, path):
        super().__init__(path)
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.read_until(lambda line: line == "readyok")

    def best_move(self, fen, moves, nodes):
        self.set_position(fen, moves)
        self.send("go nodes %d" % nodes)
        line = self.read_until(lambda text: text.startswith("bestmove"))[-1]
        move = line.split()[1]
        return None if move == "(none)" else move


def our_divide(perft, fen, depth):
    """Our divide with Chess960 rules; also returns the X-FEN our perft printed."""
    cmd = [perft, "--chess960", "--divide", str(depth)] + fen.split()
    try:
        run = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as err:
        raise perft_diff.ToolError("could not run %s: %s" % (" ".join(cmd), err))
    if run.returncode != 0:
        raise perft_diff.ToolError("%s exited with status %d: %s" % (" ".join(cmd), run.returncode, run.stderr.strip()))
    written = None
    for line in run.stdout.splitlines():
        if line.startswith("FEN: "):
            written = line[5:].strip()
    counts, total = perft_diff.parse_divide(run.stdout, fen)
    return counts, total, written


def castling_on_both_sides(fen):
    rights = fen.split()[2]
    return any(c.isupper() for c in rights) and any(c.islower() for c in rights)


def midgame_positions(sf, count, rng, nodes):
    """Positions of stockfish's quick games from random starts, 10 to 30 plies in, castling rights
    left for both sides; the first plies of each game are random for variety."""
    positions = []
    seen = set()
    attempts = 0
    while len(positions) < count and attempts < count * 20:
        attempts += 1
        root = start_position(rng.randrange(960))
        plies = rng.randint(10, 30)
        moves = []
        for ply in range(plies):
            if ply < 4:
                legal, _ = sf.divide(root, 1, moves)
                move = rng.choice(sorted(legal)) if legal else None
            else:
                move = sf.best_move(root, moves, nodes)
            if move is None:
                break
            moves.append(move)
        fen = sf.fen(root, moves)
        if castling_on_both_sides(fen) and fen not in seen:
            seen.add(fen)
            positions.append(fen)
    return positions


def compare(sf, perft, positions, depth, listing=False):
    mismatches = 0
    nodes = 0
    for fen in positions:
        ours, our_total, written = our_divide(perft, fen, depth)
        theirs, their_total = sf.divide(fen, depth)
        nodes += their_total
        if listing:
            print("%12d %s" % (their_total, fen))
        if written is None or sf.fen(written) != sf.fen(fen):
            mismatches += 1
            print("X-FEN MISMATCH: %s written as %s" % (fen, written))
        if ours == theirs and our_total == their_total:
            continue
        mismatches += 1
        print("MISMATCH at depth %d: %s (ours %d, stockfish %d)" % (depth, fen, our_total, their_total))
        print(perft_diff.narrow(sf, perft, fen, depth, divide=our_divide_counts))
    return mismatches, nodes


def our_divide_counts(perft, fen, depth):
    counts, total, _ = our_divide(perft, fen, depth)
    return counts, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--starts", default=None,
                        help="'all' for every start position, or a number of randomly chosen ones")
    parser.add_argument("--midgame", type=int, default=0, help="number of mid-game positions")
    parser.add_argument("--special", action="store_true", help="the castling cases")
    parser.add_argument("--depth", type=int, default=3, help="perft depth per position")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random choices")
    parser.add_argument("--nodes", type=int, default=2000, help="stockfish's nodes per move in the games")
    parser.add_argument("--perft", default="build/release/perft", help="path of our perft tool")
    parser.add_argument("--stockfish", default=None, help="path of stockfish")
    parser.add_argument("--list", action="store_true", help="print every position with its count")
    args = parser.parse_args()
    if args.depth < 1:
        parser.error("--depth must be positive")
    if args.starts is None and args.midgame == 0 and not args.special:
        parser.error("name the positions: --starts, --midgame or --special")

    stockfish = perft_diff.find_stockfish(args.stockfish)
    if stockfish is None:
        print("perft960_diff: stockfish not found", file=sys.stderr)
        return 2
    if not os.access(args.perft, os.X_OK):
        print("perft960_diff: perft tool %s not found" % args.perft, file=sys.stderr)
        return 2

    rng = random.Random(args.seed)
    sf = Stockfish960(stockfish)
    try:
        positions = []
        if args.starts == "all":
            positions += [start_position(n) for n in range(960)]
        elif args.starts is not None:
            positions += [start_position(n) for n in sorted(rng.sample(range(960), int(args.starts)))]
        if args.special:
            positions += SPECIAL_POSITIONS
        if args.midgame:
            positions += midgame_positions(sf, args.midgame, rng, args.nodes)
        mismatches, nodes = compare(sf, args.perft, positions, args.depth, args.list)
    except perft_diff.ToolError as err:
        print("perft960_diff: %s" % err, file=sys.stderr)
        return 2
    finally:
        sf.close()

    print("perft960_diff: %d positions, depth %d, seed %d, %d leaf nodes, %d mismatches"
          % (len(positions), args.depth, args.seed, nodes, mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
