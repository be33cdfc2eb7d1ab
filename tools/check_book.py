#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Check the opening book kesbook.pgn before it ships.

The engine's book loader is strict and silent about bad data: a move text that
names no legal move ends the line, and an under-specified one takes the last
matching legal move. So every line is replayed here with Stockfish as the
legality oracle, and every token is resolved twice: once by standard algebraic
notation rules and once the way the engine's move-text parser reads it. Both
must give the same single legal move.

Also reported: lines over 254 characters, games shorter than 12 or longer than
16 full moves, tagging faults, duplicate lines, the engine-side split and the
spread of first moves and replies.  With --blunders DEPTH every move is also
scored by Stockfish and large drops are listed as warnings.

Usage: check_book.py [--book FILE] [--stockfish PATH] [--blunders DEPTH]
Exit status 0 when the book passes, 1 otherwise.
"""

import argparse
import collections
import os
import re
import subprocess
import sys

MAX_LINE = 254          # characters per line, line end included
MIN_MOVES, MAX_MOVES = 12, 16
BOOK_PLIES = 32
ENGINE_PREFIX = '"Kestrov'   # the loader compares the first 8 characters of a tag value
PIECE_LETTERS = "*PNK.BRQ"   # the engine's piece-letter table

SAN_RE = re.compile(r'^(?:(O-O-O|O-O)|([NBRQK])?([a-h])?([1-8])?(x)?([a-h][1-8])(?:=([NBRQ]))?)([+#])?$')


class Engine:
    """A Stockfish process used as move generator and FEN printer."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit("stockfish stopped unexpectedly")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def position(self, uci_moves):
        self.send("position startpos" + (" moves " + " ".join(uci_moves) if uci_moves else ""))

    def legal_moves(self):
        self.send("go perft 1")
        out = self.wait_for("Nodes searched")
        return [l.split(":")[0] for l in out if re.match(r'^[a-h][1-8][a-h][1-8][nbrq]?:', l)]

    def board(self):
        """Returns (placement dict square->piece char, fen, in_check)."""
        self.send("d")
        out = self.wait_for("Checkers")
        fen = next(l[5:] for l in out if l.startswith("Fen: "))
        checkers = out[-1][len("Checkers:"):].strip()
        placement = {}
        for r, row in enumerate(fen.split()[0].split("/")):
            f = 0
            for ch in row:
                if ch.isdigit():
                    f += int(ch)
                else:
                    placement["abcdefgh"[f] + "87654321"[r]] = ch
                    f += 1
        return placement, fen, bool(checkers)

    def score(self, depth):
        """Centipawns for the side to move (mates as +-10000)."""
        self.send("go depth %d" % depth)
        out = self.wait_for("bestmove")
        score = 0
        for l in out:
            m = re.search(r' score (cp|mate) (-?\d+)', l)
            if m:
                v = int(m.group(2))
                score = v if m.group(1) == "cp" else (10000 if v > 0 else -10000)
        return score

    def close(self):
        self.send("quit")
        self.proc.wait()


def describe(uci, placement, fen):
    """The facts SAN can name about a legal move: piece, squares, capture, promotion."""
    frm, to, promo = uci[:2], uci[2:4], uci[4:].upper()
    piece = placement[frm].upper()
    ep = fen.split()[3]
    capture = to in placement or (piece == "P" and to == ep)
    castle = None
    if piece == "K" and frm[0] == "e" and to[0] in "cg":
        castle = "O-O" if to[0] == "g" else "O-O-O"
    return dict(uci=uci, frm=frm, to=to, piece=piece, promo=promo, capture=capture, castle=castle)


def resolve_san(san, moves):
    """Moves that the token names under standard algebraic notation rules."""
    m = SAN_RE.match(san)
    if not m:
        return None, "not standard algebraic notation"
    castle, piece, dfile, drank, cap, dest, promo, _ = m.groups()
    if castle:
        return [mv for mv in moves if mv["castle"] == castle], None
    piece = piece or "P"
    hits = []
    for mv in moves:
        if mv["piece"] != piece or mv["to"] != dest or mv["castle"]:
            continue
        if dfile and mv["frm"][0] != dfile or drank and mv["frm"][1] != drank:
            continue
        if (promo or "") != mv["promo"]:
            continue
        if piece == "P" and not dfile and mv["frm"][0] != dest[0]:
            continue  # a pawn move without a file letter is a push
        hits.append(mv)
    return hits, None


def minimal_disambiguation(mv, moves):
    """The disambiguation SAN requires for a non-pawn, non-castling move."""
    rivals = [o for o in moves if o is not mv and o["piece"] == mv["piece"] and o["to"] == mv["to"]
              and not o["castle"]]
    if not rivals:
        return ""
    if all(o["frm"][0] != mv["frm"][0] for o in rivals):
        return mv["frm"][0]
    if all(o["frm"][1] != mv["frm"][1] for o in rivals):
        return mv["frm"][1]
    return mv["frm"]


def letter_lookup(ch):
    for k in range(1, 8):
        if ch == PIECE_LETTERS[k] or chr(ord(ch) - 32) == PIECE_LETTERS[k]:
            return k
    return 0


def resolve_like_engine(text, white, moves):
    """Follows the engine's move-text parser step by step; returns its candidate list.

    The engine keeps the last candidate, so only a single candidate is safe."""
    if text.startswith("O-O-O"):
        text = "Kc1" if white else "Kc8"
    elif text.startswith("O-O"):
        text = "Kg1" if white else "Kg8"
    s = text + "\0"
    i = 0
    kind, origin, hint, promotion = 1, None, None, 0
    if "A" <= s[i] <= "Z":
        kind = letter_lookup(s[i])
        if kind == 0:
            return None
        i += 1
    if s[i] == "x":
        i += 1
    if "1" <= s[i] <= "8":
        hint = s[i]
        i += 1
        if s[i] == "x":
            i += 1
    if not "a" <= s[i] <= "h":
        return None
    file = s[i]
    i += 1
    if s[i] == "x":
        i += 1
    if "a" <= s[i] <= "h":
        hint, file = file, s[i]
        i += 1
    if not "1" <= s[i] <= "8":
        return None
    target = file + s[i]
    i += 1
    if ord(s[i]) < ord("0"):
        pass
    elif s[i] == "=":
        promotion = letter_lookup(s[i + 1]) if s[i + 1] != "\0" else 0
    else:
        origin = target
        if not ("a" <= s[i] <= "h" and "1" <= s[i + 1] <= "8"):
            return None
        target = s[i:i + 2]
        promotion = letter_lookup(s[i + 2]) if s[i + 2] != "\0" else 0
    hits = []
    for mv in moves:
        if mv["to"] != target:
            continue
        if origin is not None:
            if mv["frm"] != origin:
                continue
        elif PIECE_LETTERS.index(mv["piece"]) != kind:
            continue
        if hint is not None and hint not in mv["frm"]:
            continue
        if promotion and (not mv["promo"] or PIECE_LETTERS.index(mv["promo"]) != promotion):
            continue
        hits.append(mv)
    return hits


def read_games(path, errors):
    """Splits the file the way the loader does: tag lines, then one move line per game."""
    games = []
    tags = []
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError:
        errors.append("file is not plain ASCII")
        text = raw.decode("latin-1")
    for n, line in enumerate(text.split("\n"), 1):
        if len(line) + 1 > MAX_LINE:
            errors.append("line %d: %d characters with its line end, limit %d" % (n, len(line) + 1, MAX_LINE))
        if "\r" in line:
            errors.append("line %d: carriage return" % n)
        if line.startswith("["):
            tags.append((n, line))
        elif line.startswith("1"):
            games.append(dict(line_no=n, text=line, tags=tags))
            tags = []
        elif line.strip():
            errors.append("line %d: neither a tag nor a move line; the loader ignores it" % n)
    if tags:
        errors.append("tag lines at the end of the file without a move line")
    return games


def engine_side(game, errors):
    """0 engine White, 1 engine Black, 2 untagged, as the loader decides it."""
    side = 2
    marks = 0
    for n, line in game["tags"]:
        parts = line.split()
        if len(parts) < 2:
            errors.append("line %d: tag without a value" % n)
            continue
        if not re.match(r'^\[[A-Za-z0-9_]+ "[^"]*"\]$', line):
            errors.append("line %d: malformed tag line" % n)
        if parts[1][:8] == ENGINE_PREFIX:
            marks += 1
            side = 1 if parts[0][:6] == "[Black" else 0
            if parts[0] not in ("[White", "[Black"):
                errors.append("line %d: engine name in a tag other than White or Black" % n)
    if marks != 1:
        errors.append("line %d: %d tags name the engine, need exactly one" % (game["line_no"], marks))
    return side


def check_game(engine, game, errors, blunders, depth):
    n = game["line_no"]
    tokens = game["text"].split()
    if not tokens or tokens[-1] != "*":
        errors.append("line %d: move text does not end with ' *'" % n)
    if "  " in game["text"] or game["text"] != game["text"].strip():
        errors.append("line %d: stray blanks" % n)
    uci = []
    sans = []
    i = 0
    number = 1
    while i < len(tokens) and tokens[i] != "*":
        tok = tokens[i]
        m = re.match(r'^(\d+)\.([^.]+)$', tok)
        if not m or int(m.group(1)) != number:
            errors.append("line %d: expected move number %d glued to White's move, got '%s'" % (n, number, tok))
            return None
        plies = [(m.group(2), True)]
        if i + 1 < len(tokens) and tokens[i + 1] != "*":
            plies.append((tokens[i + 1], False))
        for san, white in plies:
            engine.position(uci)
            legal = engine.legal_moves()
            placement, fen, _ = engine.board()
            moves = [describe(u, placement, fen) for u in legal]
            where = "line %d, move %d%s '%s'" % (n, number, "." if white else "...", san)
            hits, why = resolve_san(san, moves)
            if hits is None:
                errors.append("%s: %s" % (where, why))
                return None
            if len(hits) != 1:
                errors.append("%s: names %d legal moves (%s)" % (where, len(hits), " ".join(h["uci"] for h in hits)))
                return None
            mv = hits[0]
            loader = resolve_like_engine(san, white, moves)
            if loader is None or len(loader) != 1 or loader[0] is not mv:
                got = "no move" if loader is None else " ".join(h["uci"] for h in loader) or "nothing"
                errors.append("%s: the engine's parser reads %s instead of %s" % (where, got, mv["uci"]))
                return None
            if mv["piece"] not in "PK" or (mv["piece"] == "K" and not mv["castle"]):
                sm = SAN_RE.match(san)
                given = (sm.group(3) or "") + (sm.group(4) or "")
                need = minimal_disambiguation(mv, moves)
                if given != need:
                    errors.append("%s: disambiguation should be '%s'" % (where, need))
            if not mv["castle"] and ("x" in san) != mv["capture"]:
                errors.append("%s: capture sign %s" % (where, "missing" if mv["capture"] else "on a quiet move"))
            uci.append(mv["uci"])
            sans.append(san)
            engine.position(uci)
            _, _, check = engine.board()
            if check != (san[-1] in "+#"):
                errors.append("%s: check sign %s" % (where, "missing" if check else "on a move that does not check"))
        i += len(plies)
        number += 1
    if len(uci) > BOOK_PLIES:
        errors.append("line %d: %d plies, the loader keeps only %d" % (n, len(uci), BOOK_PLIES))
    full = (len(uci) + 1) // 2
    if not MIN_MOVES <= full <= MAX_MOVES:
        errors.append("line %d: %d full moves, want %d to %d" % (n, full, MIN_MOVES, MAX_MOVES))
    if depth:
        prev = None
        for ply in range(len(uci) + 1):
            engine.position(uci[:ply])
            s = engine.score(depth)
            if prev is not None:
                # The mover's loss: its score before minus its score after the move.
                loss = prev + s
                if loss > 120:
                    blunders.append("line %d, ply %d (%s): mover loses %d cp" % (n, ply, sans[ply - 1], loss))
            prev = s
        game["final_score"] = s if len(uci) % 2 == 0 else -s
    return uci, sans


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--book", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   "..", "kesbook.pgn"))
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--blunders", type=int, default=0, metavar="DEPTH",
                    help="also score every move to this depth and warn on drops over 120 cp")
    args = ap.parse_args()

    errors = []
    games = read_games(args.book, errors)
    engine = Engine(args.stockfish)
    blunders = []
    sides = collections.Counter()
    first = {0: collections.Counter(), 1: collections.Counter()}
    replies = collections.defaultdict(collections.Counter)
    seen = {}
    for g in games:
        side = engine_side(g, errors)
        result = check_game(engine, g, errors, blunders, args.blunders)
        if result is None:
            continue
        uci, sans = result
        key = " ".join(uci)
        if key in seen:
            errors.append("line %d: same moves as line %d" % (g["line_no"], seen[key]))
        seen[key] = g["line_no"]
        sides[side] += 1
        if side < 2:
            first[side][sans[0]] += 1
        replies[sans[0]][sans[1]] += 1
    engine.close()

    print("games: %d  engine White: %d  engine Black: %d  untagged: %d"
          % (len(games), sides[0], sides[1], sides[2]))
    for side, name in ((0, "engine White"), (1, "engine Black")):
        total = sum(first[side].values()) or 1
        print("first moves, %s: %s" % (name, ", ".join(
            "%s %d (%.0f%%)" % (mv, c, 100.0 * c / total) for mv, c in first[side].most_common())))
    for mv in sorted(replies, key=lambda m: -sum(replies[m].values())):
        print("replies to 1.%s: %s" % (mv, ", ".join("%s %d" % r for r in replies[mv].most_common())))
    if args.blunders:
        finals = [g["final_score"] for g in games if "final_score" in g]
        if finals:
            print("final scores (White's view, cp): min %d max %d" % (min(finals), max(finals)))
        for g in games:
            if "final_score" in g and abs(g["final_score"]) > 150:
                print("warning: line %d ends at %+d cp" % (g["line_no"], g["final_score"]))
        for b in blunders:
            print("warning: " + b)
    if len(games) < 150:
        errors.append("only %d games, want at least 150" % len(games))
    for e in errors:
        print("error: " + e)
    print("PASS" if not errors else "FAIL: %d errors" % len(errors))
    return 0 if not errors else 1


if __name__ == "__main__":
    sys.exit(main())
