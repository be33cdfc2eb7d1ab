#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Positions for the speed screens, from games other engines play here and from random play.

    python3 tools/make_positions.py OUT [--games N] [--random N] [--per-game K] [--movetime MS]
                                    [--engines LIST] [--seed S] [--core C]

Two sources, so that a screen sees positions no one tuned on:
- --games N games between UCI engines of the machine (by default toga2, glaurung, ethereal-chess,
  gnuchessu and stockfish at three skill levels, paired at random), each opened with two to six
  random moves and then played at --movetime milliseconds a move (glaurung with one thread: its
  default spins several on the one core);
- --random N games of random legal moves.

From each game K positions (--per-game) are drawn at random between move 12 and the game's end, among
those where the side to move is not in check and has at least three moves, with pieces besides
pawns on both sides. stockfish is the referee: it lists the legal moves (`go perft 1`) and writes
the FEN (`d`). Every line of OUT is a FEN followed by `; source` (the pair or "random"); the
screens read the FEN and ignore the rest. Lines starting with # are comments.
"""

import argparse
import os
import random
import subprocess
import sys

DEFAULT_ENGINES = ("toga2,glaurung:Threads=1,ethereal-chess,gnuchessu,"
                   "stockfish:Skill Level=4,stockfish:Skill Level=10,stockfish:Skill Level=16")


class Uci:
    """A UCI engine behind pipes."""

    def __init__(self, described, core):
        name, _, options = described.partition(":")
        self.name = described
        command = ["taskset", "-c", str(core), name if "/" in name else f"/usr/games/{name}"]
        # gnuchessu starts gnuchess from the PATH.
        env = dict(os.environ, PATH="/usr/games:" + os.environ.get("PATH", ""))
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, env=env)
        self.send("uci")
        self.read_until("uciok")
        for option in filter(None, options.split(";")):
            key, _, value = option.partition("=")
            self.send(f"setoption name {key} value {value}")
        self.send("isready")
        self.read_until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, prefix):
        lines = []
        for line in self.proc.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise SystemExit(f"{self.name} ended before '{prefix}'")

    def best_move(self, moves, movetime):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go movetime {movetime}")
        words = self.read_until("bestmove")[-1].split()
        return words[1] if len(words) > 1 else None

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


class Referee(Uci):
    """stockfish, asked for the legal moves and the FEN of a position."""

    def setup(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def legal_moves(self):
        self.send("go perft 1")
        lines = self.read_until("Nodes searched")
        return [line.split(":")[0] for line in lines if ":" in line and not line.startswith("Nodes")]

    def fen_and_check(self):
        self.send("d")
        fen, checkers = None, ""
        for line in self.read_until("Checkers"):
            if line.startswith("Fen: "):
                fen = line[5:].strip()
            if line.startswith("Checkers:"):
                checkers = line[9:].strip()
        return fen, checkers != ""


def usable(fen, in_check, legal_count):
    """Not in check, a real choice of moves, and pieces besides pawns and kings on both sides."""
    if in_check or legal_count < 3:
        return False
    board = fen.split()[0]
    white = sum(board.count(p) for p in "NBRQ")
    black = sum(board.count(p) for p in "nbrq")
    return white > 0 and black > 0


def play(referee, engines, rng, random_plies, movetime, max_plies):
    """One game: random_plies random moves (all of them random when engines is None), then the
    engines in turn. Returns the candidate positions (ply, fen) along the way."""
    moves = []
    candidates = []
    for ply in range(max_plies):
        referee.setup(moves)
        legal = referee.legal_moves()
        if not legal:
            break
        fen, in_check = referee.fen_and_check()
        if ply >= 24 and usable(fen, in_check, len(legal)):
            candidates.append(fen)
        if engines is None or ply < random_plies:
            move = rng.choice(legal)
        else:
            move = engines[ply % 2].best_move(moves, movetime)
            if move is None or move not in legal:
                break
        moves.append(move)
        # Fifty moves without a capture or pawn move, or little left: the game is over enough.
        if int(fen.split()[4]) >= 100:
            break
    return candidates


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--games", type=int, default=40)
    parser.add_argument("--random", type=int, default=40)
    parser.add_argument("--per-game", type=int, default=2)
    parser.add_argument("--movetime", type=int, default=100)
    parser.add_argument("--engines", default=DEFAULT_ENGINES, help="comma-separated; NAME:Option=value;Option=value")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--core", type=int, default=7)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    choices = args.engines.split(",")
    referee = Referee("stockfish", args.core)
    seen = set()
    out = open(args.out, "w")
    out.write(f"# tools/make_positions.py --games {args.games} --random {args.random} --per-game {args.per_game} "
              f"--movetime {args.movetime} --seed {args.seed}\n")

    def keep(candidates, source):
        fresh = [fen for fen in candidates if " ".join(fen.split()[:4]) not in seen]
        for fen in rng.sample(fresh, min(args.per_game, len(fresh))):
            seen.add(" ".join(fen.split()[:4]))
            out.write(f"{fen} ; {source}\n")
        out.flush()

    for game in range(args.games):
        pair = rng.sample(choices, 2)
        engines = [Uci(described, args.core) for described in pair]
        keep(play(referee, engines, rng, rng.randint(2, 6), args.movetime, 160), " vs ".join(pair))
        for engine in engines:
            engine.close()
        print(f"game {game + 1}/{args.games}: {' vs '.join(pair)}", file=sys.stderr, flush=True)
    for game in range(args.random):
        keep(play(referee, None, rng, 0, 0, rng.randint(40, 90)), "random")
    referee.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
