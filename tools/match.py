#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays a match of our engine against another engine through xboard without its window, and
prints the score with its error margin, the time per move of each side and every game that ended
abnormally.

Usage: python3 tools/match.py [options] OPPONENT

OPPONENT is the command xboard starts for the other engine, for example "fairymax" or
"hoichess -x". Our engine is xboard's first engine; the colours alternate, our engine White in
the first game. Each game is one run of xboard -noGUI under xvfb-run and leaves in the match
folder NNN.pgn (the saved game), NNN.log (xboard's debug log, the whole conversation with both
engines), NNN.out (what xboard printed) and, for our engine through polyglot, NNN.polyglot.log
(polyglot's log of both its conversations). The score and the abnormal endings come from these
files: the results and their reasons from the saved games, and our engine's faults (illegal or
rejected moves, errors, exits, time losses, forfeits) from the same judge the end-to-end tests use.
The time per move is xboard's: from its line that asks an engine to move to the engine's move.

Options:
  -n, --games N          games to play (default 10)
  --engine PATH          our engine (default: build/release/kestrove2 of this tree)
  --tc MIN[:SS]          base time of each side for the game, xboard's -tc (default 0:10)
  --inc SECONDS          increment per move, xboard's -inc (default 0.1; 0 for none)
  --mps N                moves per time control instead of an increment, xboard's -mps
  --no-book              run our engine without its opening book
  --opponent-uci         the opponent speaks UCI (xboard runs it through polyglot)
  --engine-uci           our engine speaks UCI, through polyglot as xboard runs UCI engines
  --engine-protocol N    the xboard protocol version xboard announces to our engine (default 2;
                         1 keeps it in the classic dialect)
  -j, --concurrency N    games played at the same time (default 1; mind the cores)
  --dir DIR              the match folder (default: a new folder in /tmp); it is kept
  --xboard-option TEXT   more xboard options, split at blanks; may be repeated, for example
                         --xboard-option "-adjudicateDrawMoves 150"

Needs xboard and xvfb-run (Debian: apt-get install xboard xvfb xauth). Exits 0 when our engine
made no fault in any game, 1 when it did, 2 on a usage error.

Example: 10 fast games against Debian's fairymax, two at a time:
  python3 tools/match.py -n 10 --tc 0:10 --inc 0.1 -j 2 fairymax
"""

import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
XBOARD_SUPPORT = os.path.join(TREE, "tests", "e2e", "xboard")
sys.path.insert(0, XBOARD_SUPPORT)
from check_game import judge, read_pgn  # noqa: E402

RESULT_TAG = re.compile(r'^\[Result "([^"]*)"\]', re.MULTILINE)
ENDING = re.compile(r"(\{([^}]*)\})?\s*(1-0|0-1|1/2-1/2|\*)\s*$")
# The reasons xboard gives for results that did not come from the board, and what kind of
# abnormal ending each is. The side at fault is the side that lost.
ABNORMAL_REASONS = [
    ("time loss", re.compile(r"wins on time|on time|flag fell|flags fell", re.IGNORECASE)),
    ("false claim", re.compile(r"false .*claim", re.IGNORECASE)),
    ("illegal move", re.compile(r"illegal|invalid", re.IGNORECASE)),
    ("crash", re.compile(r"exit|crash|terminated|disconnect|died", re.IGNORECASE)),
    ("forfeit", re.compile(r"forfeit", re.IGNORECASE)),
]
# xboard's own line when an engine process ends in the middle of a game.
ENGINE_EXIT = re.compile(r"Error: (first|second) chess program \(([^)]*)\) exited unexpectedly")
# xboard does not always see an engine die (a crashed opponent may only lose on time), so each
# engine runs under this wrapper, which writes the engine's exit status into the file named by
# its first argument. It passes on the signals xboard sends and keeps standard input for the
# engine, which a background command would otherwise lose.
WRAPPER = r"""#!/usr/bin/env bash
status_file=$1
shift
"$@" <&0 &
child=$!
trap 'kill -INT $child 2>/dev/null' INT
trap 'kill -TERM $child 2>/dev/null' TERM
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$status" >"$status_file"
exit "$status"
"""
# A line of xboard's debug log: milliseconds since it started, the direction and the engine.
LOG_LINE = re.compile(r"^(\d+) ([<>])(first|second)\s*: (.*)$")
CRASH_SIGNALS = {4: "SIGILL", 6: "SIGABRT", 7: "SIGBUS", 8: "SIGFPE", 11: "SIGSEGV"}


def game_result(pgn):
    """The result ("1-0", "0-1", "1/2-1/2", or None when unfinished) and its reason."""
    if pgn is None:
        return None, "no saved game"
    tag = RESULT_TAG.search(pgn)
    result = tag.group(1) if tag else None
    ending = ENDING.search(pgn)
    reason = (ending.group(2) or "") if ending else ""
    if result not in ("1-0", "0-1", "1/2-1/2"):
        result = None
    return result, reason.strip()


def our_points(result, colour):
    """Our engine's points for a finished result: 1, 0.5 or 0."""
    if result == "1/2-1/2":
        return 0.5
    return 1.0 if (result == "1-0") == (colour == "white") else 0.0


def exit_fault(status):
    """What an engine's exit status (None when unknown) says went wrong, or None."""
    if status is None or status == 0:
        return None
    if status > 128 and status - 128 in CRASH_SIGNALS:
        return "crashed (%s)" % CRASH_SIGNALS[status - 128]
    if status > 128:
        return None  # xboard ends an engine that is slow to quit with a signal of its own
    return "exited with status %d" % status


def abnormal_ending(result, reason, colour, log_lines, statuses=(None, None)):
    """A text for an ending that was not played out on the board, naming the side at fault, or
    None for a normal ending. colour is our engine's side; statuses are the exit statuses of our
    engine and of the opponent (None when unknown)."""
    for who, status in zip(("our engine", "the opponent"), statuses):
        fault = exit_fault(status)
        if fault:
            return "crash: %s %s (the game: %s %s)" % (who, fault, result or "*", reason)
    for line in log_lines:
        crashed = ENGINE_EXIT.search(line)
        if crashed:
            who = "our engine" if crashed.group(1) == "first" else "the opponent"
            return "crash: %s exited during the game" % who
    if result is None:
        return "unfinished: %s" % (reason or "no result")
    if "adjudication" in reason.lower() and "xboard" in reason.lower():
        return None  # a result xboard read off the board (mate, repetition, ...)
    for kind, pattern in ABNORMAL_REASONS:
        if pattern.search(reason):
            if "Both" in reason or result == "1/2-1/2":
                who = "both sides"
            else:
                who = "our engine" if our_points(result, colour) == 0 else "the opponent"
            return "%s by %s: %s" % (kind, who, reason)
    return None


def elo(score):
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_interval(wins, draws, losses, z=1.96):
    """The Elo difference of the score and its interval (z standard errors of the mean score on
    either side, 95% for 1.96), from the games' own spread. None for no games."""
    games = wins + draws + losses
    if games == 0:
        return None
    score = (wins + 0.5 * draws) / games
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    if variance == 0:
        return elo(score), None, None  # every game had the same result: no spread to go by
    margin = z * math.sqrt(variance / games)
    return elo(score), elo(max(0.0, score - margin)), elo(min(1.0, score + margin))


def format_elo(value):
    if math.isinf(value):
        return "+inf" if value > 0 else "-inf"
    return "%+.1f" % value


def play_game(args, folder, number, engine_command, engine_dir):
    name = "%03d" % number
    colour = "white" if number % 2 == 1 else "black"
    opponent_dir = os.path.join(folder, "opponent-" + name)
    os.makedirs(opponent_dir, exist_ok=True)
    wrapper = os.path.join(folder, "bin", "run-engine")
    ours = "%s %s %s" % (wrapper, os.path.join(folder, name + ".first-exit"), engine_command)
    if args.engine_uci:
        # polyglot takes the engine's command as one word: a script of its own per game holds it.
        script_path = os.path.join(folder, "bin", "uci-" + name)
        with open(script_path, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\nexec %s\n" % ours)
        os.chmod(script_path, 0o755)
        # polyglot's own log holds both sides of its conversation, the UCI lines included.
        ours = "%s -noini -log true -lf %s -ec %s -ed %s" % (
            args.polyglot_path, os.path.join(folder, name + ".polyglot.log"), script_path, engine_dir)
    theirs = "%s %s %s" % (wrapper, os.path.join(folder, name + ".second-exit"), args.opponent)
    options = ["-tc", args.tc]
    if args.mps:
        options += ["-mps", str(args.mps)]
    else:
        options += ["-inc", str(args.inc)]
    if args.opponent_uci:
        options += ["-sUCI", "true"]
    if args.engine_protocol != 2 and not args.engine_uci:
        options += ["-firstProtocolVersion", str(args.engine_protocol)]
    for extra in args.xboard_option:
        options += extra.split()
    with open(os.path.join(XBOARD_SUPPORT, "play_game.bash"), encoding="utf-8") as f:
        script = f.read() + '\nxboard_game "$@"\n'
    env = dict(os.environ, xboard=args.xboard_path)
    minutes, _, seconds = args.tc.partition(":")
    base = float(minutes) * 60 + float(seconds or 0)
    limit = 2 * base + 400 * (args.inc if not args.mps else 0) + 300
    # Each game has its own X server; -n keeps concurrent ones from picking the same number.
    command = [args.xvfb_path, "-a", "-n", str(200 + number), "bash", "-c", script, "play", folder, name,
               colour, ours, engine_dir, theirs, opponent_dir] + options
    try:
        subprocess.run(command, env=env, timeout=limit, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass
    return name, colour


def move_times(log_lines, slot):
    """The milliseconds each move of an engine ("first" or "second") took as xboard saw them: from
    the "otim" that xboard sends with the opponent's move (or with "go") to the engine's move."""
    times = []
    start = None
    for line in log_lines:
        m = LOG_LINE.match(line)
        if not m or m.group(3) != slot:
            continue
        at, direction, text = int(m.group(1)), m.group(2), m.group(4)
        if direction == ">" and text.startswith("otim"):
            start = at
        elif direction == "<" and text.startswith("move ") and start is not None:
            times.append(at - start)
            start = None
    return times


def judge_game(folder, name, colour):
    pgn = read_pgn(os.path.join(folder, name + ".pgn"))
    lines = []
    log_lines = []
    for suffix in (".log", ".out"):
        try:
            with open(os.path.join(folder, name + suffix), encoding="utf-8", errors="replace") as f:
                lines += f.readlines()
                if suffix == ".log":
                    log_lines = lines[:]
        except OSError:
            pass
    statuses = []
    for slot in ("first", "second"):
        try:
            with open(os.path.join(folder, "%s.%s-exit" % (name, slot)), encoding="utf-8") as f:
                statuses.append(int(f.read().strip()))
        except (OSError, ValueError):
            statuses.append(None)
    result, reason = game_result(pgn)
    # Our engine's faults in the conversation; a game xboard never saved is reported as
    # unfinished instead.
    faults = judge(pgn, lines, "first", colour)[0] if pgn is not None else []
    abnormal = abnormal_ending(result, reason, colour, lines, statuses)
    times = (move_times(log_lines, "first"), move_times(log_lines, "second"))
    return result, reason, faults, abnormal, exit_fault(statuses[0]) is not None, times


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("opponent", nargs="?")
    parser.add_argument("-n", "--games", type=int, default=10)
    parser.add_argument("--engine", default=os.path.join(TREE, "build", "release", "kestrove2"))
    parser.add_argument("--tc", default="0:10")
    parser.add_argument("--inc", type=float, default=0.1)
    parser.add_argument("--mps", type=int, default=0)
    parser.add_argument("--no-book", action="store_true")
    parser.add_argument("--opponent-uci", action="store_true")
    parser.add_argument("--engine-uci", action="store_true")
    parser.add_argument("--engine-protocol", type=int, default=2, choices=(1, 2))
    parser.add_argument("-j", "--concurrency", type=int, default=1)
    parser.add_argument("--dir")
    parser.add_argument("--xboard-option", action="append", default=[])
    parser.add_argument("-h", "--help", action="store_true")
    try:
        args = parser.parse_args()
    except SystemExit:
        return 2
    if args.help:
        print(__doc__.strip())
        return 0
    if not (args.opponent or "").split() or args.games < 1 or args.concurrency < 1 or \
            not re.fullmatch(r"\d+(:\d\d?)?", args.tc) or args.inc < 0 or args.mps < 0:
        print("usage: python3 tools/match.py [options] OPPONENT (see --help)", file=sys.stderr)
        return 2
    engine = os.path.realpath(args.engine)
    if not os.access(engine, os.X_OK):
        print("match: no engine at %s" % engine, file=sys.stderr)
        return 2
    # Debian puts engines in /usr/games, which not every PATH holds; a program xboard cannot
    # start would leave it waiting, so the opponent is found here.
    words = args.opponent.split()
    program = shutil.which(words[0]) or shutil.which(os.path.join("/usr/games", words[0]))
    if not program:
        print("match: no opponent program %s" % words[0], file=sys.stderr)
        return 2
    args.opponent = " ".join([program] + words[1:])
    args.xboard_path = shutil.which("xboard") or shutil.which("/usr/games/xboard")
    args.xvfb_path = shutil.which("xvfb-run")
    args.polyglot_path = shutil.which("polyglot") or shutil.which("/usr/games/polyglot")
    if args.engine_uci and not args.polyglot_path:
        print("match: --engine-uci needs polyglot (apt-get install polyglot)", file=sys.stderr)
        return 2
    if not args.xboard_path or not args.xvfb_path:
        print("match: needs xboard and xvfb-run (apt-get install xboard xvfb xauth)", file=sys.stderr)
        return 2

    folder = os.path.abspath(args.dir) if args.dir else tempfile.mkdtemp(prefix="kestrove-match.")
    engine_dir = os.path.join(folder, "engine")
    os.makedirs(engine_dir, exist_ok=True)
    os.makedirs(os.path.join(folder, "bin"), exist_ok=True)
    # xboard splits the engine command at blanks, so it gets a link with a blank-free path. The
    # engine runs in a folder of its own, with the tree's book unless told otherwise.
    link = os.path.join(folder, "bin", "engine")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(engine, link)
    with open(os.path.join(folder, "bin", "run-engine"), "w", encoding="utf-8") as f:
        f.write(WRAPPER)
    os.chmod(os.path.join(folder, "bin", "run-engine"), 0o755)
    book = os.path.join(engine_dir, "kesbook.pgn")
    if os.path.lexists(book):
        os.remove(book)
    if not args.no_book and os.path.exists(os.path.join(TREE, "kesbook.pgn")):
        shutil.copy(os.path.join(TREE, "kesbook.pgn"), book)

    control = "%s+%g" % (args.tc, args.inc) if not args.mps else "%d moves in %s" % (args.mps, args.tc)
    print("%s against %s: %d games at %s, in %s" % (engine, args.opponent, args.games, control, folder),
          flush=True)
    numbers = range(1, args.games + 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        games = list(pool.map(lambda n: play_game(args, folder, n, link, engine_dir), numbers))

    wins = draws = losses = 0
    abnormal = []
    our_faults = 0
    our_times, their_times = [], []
    for name, colour in games:
        result, reason, faults, ending, ours_crashed, times = judge_game(folder, name, colour)
        our_times += times[0]
        their_times += times[1]
        if result is not None:
            points = our_points(result, colour)
            wins += points == 1
            draws += points == 0.5
            losses += points == 0
        print("game %s  ours %-5s  %-7s  %s" % (name, colour, result or "*", reason), flush=True)
        if ending:
            abnormal.append("game %s: %s" % (name, ending))
        for fault in faults:
            abnormal.append("game %s: our engine: %s" % (name, fault))
        our_faults += len(faults) > 0 or ours_crashed

    played = wins + draws + losses
    print()
    if played:
        print("Score of our engine: %g/%d (wins %d, draws %d, losses %d): %.1f%%"
              % (wins + 0.5 * draws, played, wins, draws, losses, 100.0 * (wins + 0.5 * draws) / played))
        difference, low, high = elo_interval(wins, draws, losses)
        if low is None:
            print("Elo difference: %s (every game had the same result: no error margin)" % format_elo(difference))
        else:
            print("Elo difference: %s, 95%% interval %s to %s"
                  % (format_elo(difference), format_elo(low), format_elo(high)))
    else:
        print("No game finished.")
    if played < len(games):
        print("Unfinished games: %d (not scored)" % (len(games) - played))
    if our_times and their_times:
        print("Time per move (xboard's view): ours %.0f ms over %d moves, the opponent's %.0f ms over %d moves"
              % (sum(our_times) / len(our_times), len(our_times), sum(their_times) / len(their_times),
                 len(their_times)))
    print("Abnormal endings: %s" % ("none" if not abnormal else len(abnormal)))
    for line in abnormal:
        print("  " + line)
    print("Games, debug logs and xboard's output: %s" % folder)
    return 1 if our_faults else 0


if __name__ == "__main__":
    sys.exit(main())
