#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures a playing level of our engine: plays it against stockfish limited to a rating (or
against another level of our own) through tools/match.py, and prints the score, the Elo
difference with its 95% interval and the rating the level played at.

Usage: python3 tools/strength_match.py [options]

  --elo N               our engine's level (its --elo); leave it out for full strength
  --stockfish-elo M     the opponent: stockfish with UCI_LimitStrength and UCI_Elo M (default:
                        the same as --elo; stockfish's scale starts at 1320-1350)
  --vs-elo M            the opponent: our engine at level M instead of stockfish, for the
                        ratings below stockfish's scale, each level against the one above it
  --vs-rating R         the rating the opponent level was measured at (default M), for the
                        rating this level played at
  -n, --games N         games (default 20); -j, --concurrency N games at a time (default 2)
  --tc, --inc           the time control, as match.py takes them (default 0:10 and 0.1)
  --engine PATH         our engine (default build/release/kestrove2 of this tree)
  --dir DIR             the match folder (default: a new folder in /tmp); the summary of the
                        match goes to DIR/summary.txt

Both engines search with one thread and do not ponder (xboard's -smpCores 1 -ponderNextMove
false). stockfish runs behind polyglot, which is given the options on its command line and logs
its conversation in each game's opponent folder; the tool reads every such log and counts the
games in which stockfish was really sent the limit and the rating. Exits as match.py does (0 when
our engine made no fault), or 2 when stockfish did not get its options in some game.
"""

import argparse
import glob
import math
import os
import re
import shutil
import subprocess
import sys

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TREE, "tools"))
from match import elo_interval, format_elo  # noqa: E402

SCORE = re.compile(r"Score of our engine: \S+ \(wins (\d+), draws (\d+), losses (\d+)\)")


def write_script(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o755)


def level_script(engine, elo):
    """A shell script that starts our engine at a level (None: full strength)."""
    return "#!/bin/sh\nexec %s%s \"$@\"\n" % (engine, "" if elo is None else " --elo %d" % elo)


def stockfish_script(polyglot, stockfish, elo):
    """A shell script that starts stockfish behind polyglot with the rating limit, logging
    polyglot's conversation in the working directory (each game's opponent folder)."""
    return ("#!/bin/sh\nexec %s -noini -ec %s -uci UCI_LimitStrength=true -uci UCI_Elo=%d "
            "-log true -lf \"$PWD/polyglot.log\"\n" % (polyglot, stockfish, elo))


def stockfish_got_options(folder, elo):
    """The games whose polyglot log shows stockfish sent the limit and the rating, and all games."""
    logs = sorted(glob.glob(os.path.join(folder, "opponent-*", "polyglot.log")))
    good = 0
    for log in logs:
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if ("Adapter->Engine: setoption name UCI_LimitStrength value true" in text
                and "Adapter->Engine: setoption name UCI_Elo value %d" % elo in text):
            good += 1
    return good, len(logs)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--elo", type=int)
    parser.add_argument("--stockfish-elo", type=int)
    parser.add_argument("--vs-elo", type=int)
    parser.add_argument("--vs-rating", type=float)
    parser.add_argument("-n", "--games", type=int, default=20)
    parser.add_argument("-j", "--concurrency", type=int, default=2)
    parser.add_argument("--tc", default="0:10")
    parser.add_argument("--inc", default="0.1")
    parser.add_argument("--engine", default=os.path.join(TREE, "build", "release", "kestrove2"))
    parser.add_argument("--dir")
    parser.add_argument("-h", "--help", action="store_true")
    try:
        args = parser.parse_args()
    except SystemExit:
        return 2
    if args.help:
        print(__doc__.strip())
        return 0
    if args.vs_elo is not None and args.stockfish_elo is not None:
        print("strength_match: --stockfish-elo and --vs-elo name two opponents", file=sys.stderr)
        return 2
    if args.elo is None and args.stockfish_elo is None and args.vs_elo is None:
        print("strength_match: full strength needs --stockfish-elo or --vs-elo", file=sys.stderr)
        return 2
    engine = os.path.realpath(args.engine)
    if not os.access(engine, os.X_OK):
        print("strength_match: no engine at %s" % engine, file=sys.stderr)
        return 2
    folder = os.path.abspath(args.dir) if args.dir else None
    if folder is None:
        import tempfile
        folder = tempfile.mkdtemp(prefix="kestrove-strength.")
    scripts = os.path.join(folder, "levels")
    os.makedirs(scripts, exist_ok=True)

    ours = os.path.join(scripts, "ours")
    write_script(ours, level_script(engine, args.elo))
    if args.vs_elo is not None:
        opponent_rating = args.vs_rating if args.vs_rating is not None else float(args.vs_elo)
        opponent_name = "our level %d" % args.vs_elo
        opponent = os.path.join(scripts, "opponent")
        write_script(opponent, level_script(engine, args.vs_elo))
    else:
        sf_elo = args.stockfish_elo if args.stockfish_elo is not None else args.elo
        stockfish = shutil.which("stockfish") or shutil.which("/usr/games/stockfish")
        polyglot = shutil.which("polyglot") or shutil.which("/usr/games/polyglot")
        if not stockfish or not polyglot:
            print("strength_match: needs stockfish and polyglot (apt-get install stockfish polyglot)",
                  file=sys.stderr)
            return 2
        opponent_rating = float(sf_elo)
        opponent_name = "stockfish at UCI_Elo %d" % sf_elo
        opponent = os.path.join(scripts, "opponent")
        write_script(opponent, stockfish_script(polyglot, stockfish, sf_elo))

    command = [sys.executable, os.path.join(TREE, "tools", "match.py"), "-n", str(args.games),
               "-j", str(args.concurrency), "--tc", args.tc, "--inc", str(args.inc), "--engine", ours,
               "--dir", folder, "--xboard-option", "-smpCores 1 -ponderNextMove false", opponent]
    level = "full strength" if args.elo is None else "level %d" % args.elo
    header = "%s against %s, %d games at %s+%s" % (level, opponent_name, args.games, args.tc, args.inc)
    print(header, flush=True)
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = [header, "command: %s" % " ".join(sys.argv), ""] + run.stdout.splitlines()

    found = SCORE.search(run.stdout)
    if found:
        wins, draws, losses = (int(x) for x in found.groups())
        games = wins + draws + losses
        score = (wins + 0.5 * draws) / games
        difference, low, high = elo_interval(wins, draws, losses)
        lines.append("")
        lines.append("%s against %s: %d games, +%d =%d -%d, score %.1f%%"
                     % (level, opponent_name, games, wins, draws, losses, 100 * score))
        if low is None:
            lines.append("Elo difference %s (no error margin)" % format_elo(difference))
        else:
            lines.append("Elo difference %s, 95%% interval %s to %s"
                         % (format_elo(difference), format_elo(low), format_elo(high)))
        if not math.isinf(difference):
            rating = opponent_rating + difference
            margin = "" if low is None or math.isinf(low) or math.isinf(high) else \
                " (%.0f to %.0f)" % (opponent_rating + low, opponent_rating + high)
            lines.append("played at %.0f%s on the scale where the opponent is %.0f" % (rating, margin, opponent_rating))
        if args.elo is not None:
            lines.append("within 100 Elo of its rating: %s"
                         % ("yes" if abs(opponent_rating + difference - args.elo) <= 100 else "no"))
    status = run.returncode
    if args.vs_elo is None:
        good, total = stockfish_got_options(folder, sf_elo)
        lines.append("stockfish sent UCI_LimitStrength true and UCI_Elo %d in %d of %d games" % (sf_elo, good, total))
        if good < total or total == 0:
            status = 2
    text = "\n".join(lines) + "\n"
    with open(os.path.join(folder, "summary.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    print("\n".join(lines[3:]))
    return status


if __name__ == "__main__":
    sys.exit(main())
