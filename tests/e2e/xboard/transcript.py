#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares what the engine printed for one session in the classic dialect and in the second
protocol version.

Usage: transcript.py CLASSIC.txt PROTOCOL2.txt

Both must show the same searches: the same depths, node counts and lines of moves in the same
thinking lines, the same moves, statistics lines and results. The scores may differ only as the
dialects show them: the classic dialect prints the search's score (mates as 32000 less the plies
to mate) from the side to move's point of view, in thinking and statistics lines; the second
version shows mates as 100000 plus the moves to mate, in both, and a ponder search's scores from
the engine's side. A ponder search is one that
ends without a move. The feature lines and the times in the statistics lines are not compared. Exits 0 when the two agree, 1 otherwise.
"""

import re
import sys

THINKING = re.compile(r"^ ?(\d+) +(-?\d+) +\d+ +(\d+)  ((?:[a-h][1-8][a-h][1-8][qrbn]? )+)$")
CLASSIC_MOVE = re.compile(r"^\d+\. \.\.\. (\S+)$")
PROTOCOL2_MOVE = re.compile(r"^move (\S+)$")
# The statistics without the time they took.
STATISTICS = re.compile(r"^kibitz W: (-?\d+) (Nodes: \d+ QNodes: \d+ Evals: \d+) cs: \d+ knps: \d+$")
MATE = 32000
MATE_PLIES = 64


def shown(score, pondering):
    """The second version's form of a classic thinking line's score."""
    if pondering:
        score = -score
    if score >= MATE - MATE_PLIES:
        return 100000 + (MATE - score + 1) // 2
    if score <= -(MATE - MATE_PLIES):
        return -100000 - (MATE + score + 1) // 2
    return score


def events(path, move_line):
    """The session as a list of events; thinking lines carry (depth, score, nodes, line)."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("feature ") or line == "":
                continue
            m = THINKING.match(line)
            if m:
                found.append(("thinking", int(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)))
                continue
            m = move_line.match(line)
            if m:
                found.append(("move", m.group(1)))
                continue
            m = STATISTICS.match(line)
            if m:
                found.append(("statistics", int(m.group(1)), m.group(2)))
                continue
            found.append(("text", line))
    return found


def searches_that_move(found):
    """For every thinking line, whether its search ends with a move (a search starts where the
    depth does not grow by one)."""
    moving = [False] * len(found)
    start = None
    for i, e in enumerate(found):
        if e[0] == "thinking":
            if start is None or found[i - 1][0] != "thinking" or e[1] != found[i - 1][1] + 1:
                start = i
            continue
        if e[0] == "move" and start is not None and i > 0 and found[i - 1][0] == "thinking":
            for k in range(start, i):
                moving[k] = True
        start = None
    return moving


def compare(classic, protocol2):
    faults = []
    if len(classic) != len(protocol2):
        faults.append("%d events in the classic dialect, %d in the second version" % (len(classic), len(protocol2)))
    moving = searches_that_move(classic)
    for i, (a, b) in enumerate(zip(classic, protocol2)):
        if a[0] != b[0]:
            faults.append("event %d: %r against %r" % (i, a, b))
        elif a[0] == "thinking":
            if a[1] != b[1] or a[3] != b[3] or a[4] != b[4]:
                faults.append("event %d: depth, nodes or line differ: %r against %r" % (i, a, b))
            elif shown(a[2], not moving[i]) != b[2]:
                faults.append("event %d: score %d shows as %d, expected %d" % (i, a[2], b[2], shown(a[2], not moving[i])))
        elif a[0] == "statistics":
            # The statistics of the engine's own move: its score from its own side.
            if a[2] != b[2] or shown(a[1], False) != b[1]:
                faults.append("event %d: %r against %r" % (i, a, b))
        elif a != b:
            faults.append("event %d: %r against %r" % (i, a, b))
        if len(faults) > 5:
            break
    if not any(e[0] in ("thinking", "move") or (e[0] == "text" and e[1][:1] in "01") for e in classic):
        faults.append("the classic session printed no search, move or result: nothing was compared")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    classic = events(sys.argv[1], CLASSIC_MOVE)
    protocol2 = events(sys.argv[2], PROTOCOL2_MOVE)
    faults = compare(classic, protocol2)
    searched = sum(1 for e in classic if e[0] == "thinking")
    print("  %d events, %d thinking lines, %d moves" % (len(classic), searched, sum(1 for e in classic if e[0] == "move")))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
