#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Judges one xboard game played by our engine from the saved PGN and xboard's debug log.

Usage: check_game.py GAME.pgn DEBUG.log ROLE COLOR [CONSOLE.txt]
  ROLE  is "first" or "second": the engine slot xboard started our engine in;
  COLOR is "white" or "black": the side our engine played;
  CONSOLE.txt, when given, is what xboard itself printed (its error messages land there).

The game passes when the PGN holds a finished result, our engine did not lose on time or by
forfeit, xboard saw no illegal move from it, it rejected none of the opponent's moves, it did not
exit or fail to read or write, and it printed no error. When xboard pinged it, every "pong" must
answer the "ping" of the same number after all earlier ones were answered, and only the last ping
(sent as xboard quits) may go unanswered. Prints the game's figures, including the nodes per
second from the engine's statistics lines; exits 0 on a pass and 1 otherwise.
"""

import re
import sys

RESULTS = ("1-0", "0-1", "1/2-1/2")
LOG_LINE = re.compile(r"^\d+ ([<>])(first |second): ?(.*)$")
STATS_LINE = re.compile(r"kibitz W: (-?\d+) Nodes: (\d+) QNodes: (\d+) Evals: (\d+) cs: (\d+) "
                        r"knps: (\d+)")
MOVE_TEXT = re.compile(r"^([a-h][1-8][a-h][1-8][qrbn]?|[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=?[QRBN])?[+#]?"
                       r"|O-O(-O)?[+#]?)$")


def read_pgn(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def judge(pgn, log_lines, role, color):
    faults = []
    notes = []

    # The result, from the tag and from the end of the move text.
    if pgn is None:
        return ["no saved game"], notes, None
    tag = re.search(r'^\[Result "([^"]*)"\]', pgn, re.MULTILINE)
    result = tag.group(1) if tag else None
    if result not in RESULTS:
        faults.append("the saved game has no result (Result tag %r)" % result)
    ending = re.search(r"(\{[^}]*\})?\s*(1-0|0-1|1/2-1/2|\*)\s*$", pgn)
    reason = (ending.group(1) or "") if ending else ""
    if ending and ending.group(2) != result:
        faults.append("the move text ends with %s, not with the Result tag %s"
                      % (ending.group(2), result))
    ours_lost = (result == "0-1" and color == "white") or (result == "1-0" and color == "black")
    if re.search(r"on time|ran out of time", reason, re.IGNORECASE) and (
            ours_lost or "Both" in reason):
        faults.append("our engine lost on time: %s" % reason)
    if re.search(r"forfeit|illegal|invalid|false .*claim", reason, re.IGNORECASE) and ours_lost:
        faults.append("our engine lost by forfeit: %s" % reason)
    notes.append("result %s %s" % (result, reason))

    # The conversation with our engine, and what xboard said about it.
    label = "first" if role == "first" else "second"
    stats = []
    engine_moves = 0
    pings = []
    pongs = 0
    for raw in log_lines:
        line = raw.rstrip("\n")
        m = LOG_LINE.match(line)
        if m:
            direction, who, text = m.group(1), m.group(2).strip(), m.group(3)
            if who != label:
                continue
            if direction == ">":
                if text.startswith("ping "):
                    pings.append(text[5:].strip())
                continue
            if text.startswith("pong "):
                answered = text[5:].strip()
                if pongs >= len(pings) or pings[pongs] != answered:
                    faults.append("our engine answered %s with no ping %s waiting before it" % (text, answered))
                pongs += 1
                continue
            if text.startswith("Illegal move") or text.startswith("Error"):
                faults.append("our engine printed: %s" % text)
            elif text.startswith("tellusererror") or text.startswith("telluser"):
                faults.append("our engine told the user: %s" % text)
            elif text.startswith("UNKNOWN COMMAND:"):
                answered = text[len("UNKNOWN COMMAND:"):].strip()
                if MOVE_TEXT.match(answered):
                    faults.append("our engine did not accept the move %s" % answered)
                else:
                    notes.append("our engine did not know the command %r" % answered)
            elif re.match(r"^\d+\. \.\.\. \S+", text) or text.startswith("move "):
                engine_moves += 1
            s = STATS_LINE.search(text)
            if s:
                stats.append(tuple(int(x) for x in s.groups()))
            continue
        # xboard's own messages that name our engine's slot.
        if re.search(r'Illegal move "[^"]*" from %s machine' % label, line):
            faults.append("xboard: %s" % line.strip())
        elif re.search(r"Illegal move .*rejected by %s chess program" % label, line):
            faults.append("xboard: %s" % line.strip())
        elif re.search(r"Error.* %s chess program" % label, line):
            faults.append("xboard: %s" % line.strip())
        elif re.search(r"%s program exits" % label, line, re.IGNORECASE):
            faults.append("xboard: %s" % line.strip())

    if engine_moves == 0:
        faults.append("our engine played no move")
    notes.append("our engine played %d moves" % engine_moves)
    if pings:
        if pongs < len(pings) - 1:
            faults.append("our engine answered %d of %d pings" % (pongs, len(pings)))
        notes.append("pings %d, pongs %d" % (len(pings), pongs))
    return faults, notes, stats


def main():
    if len(sys.argv) not in (5, 6) or sys.argv[3] not in ("first", "second") or \
            sys.argv[4] not in ("white", "black"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    pgn = read_pgn(sys.argv[1])
    try:
        with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
            log_lines = f.readlines()
    except OSError:
        log_lines = []
        print("no debug log %s" % sys.argv[2])
    if len(sys.argv) == 6:
        try:
            with open(sys.argv[5], encoding="utf-8", errors="replace") as f:
                log_lines += f.readlines()
        except OSError:
            pass
    faults, notes, stats = judge(pgn, log_lines, sys.argv[3], sys.argv[4])
    for note in notes:
        print("  " + note)
    if stats:
        knps = [s[5] for s in stats]
        searched = [s for s in stats if s[1] + s[2] > 0]
        nodes = sum(s[1] + s[2] for s in searched)
        cs = sum(s[4] for s in searched)
        overall = nodes // (cs * 10) if cs else 0
        print("  statistics lines %d (%d searched), knps min %d, max %d, overall %d"
              % (len(stats), len(searched), min(knps), max(knps), overall))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
