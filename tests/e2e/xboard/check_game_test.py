#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the xboard game judge passes clean games and catches each kind of fault.

The log lines and result comments are the shapes xboard 4.9.1 wrote when an engine in its first
slot really did each of these things (an illegal move, a flag fall, a rejected legal move, an
unknown-command answer to a move, an exit during the game).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_game import judge  # noqa: E402


def pgn(result, ending):
    return ('[Event "Computer Chess Game"]\n[White "Kestrove 5.2.1 RV"]\n[Black "HoiChess"]\n'
            '[Result "%s"]\n[TimeControl "60+1"]\n\n1. d4 Nf6 2. c4 e6 3. Nc3 Bb4\n%s\n'
            % (result, ending))


# Our engine's side of a game that went normally: book moves, a search, statistics lines.
PLAYED = [
    "126 <first : feature setboard=1 myname=\"Kestrove 5.2.1 RV\" colors=0 done=1\n",
    "151 >first : new\n",
    "151 >first : cores 1\n",
    "182 <first : 1. ... d2d4\n",
    "184 <first : \n",
    "184 <first : kibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: 0 knps: 0\n",
    "201 <first :  3    74      0      1092  d4d5 c7c5 g2g4 \n",
    "2006 <first : 2. ... c2c4\n",
    "2006 <first : kibitz W: 68 Nodes: 5390693 QNodes: 2350212 Evals: 4000000 cs: 180 "
    "knps: 4300\n",
    "2010 >first : e7e6\n",
    "2011 <second: move e7e6\n",
]

CASES = [
    # name, colour, pgn text, extra log lines, expected fault (a fragment) or None for a pass
    ("win by mate", "white", pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"), [], None),
    ("loss by mate is still a clean game", "white",
     pgn("0-1", "{Xboard adjudication: Checkmate} 0-1"), [], None),
    ("draw by repetition", "black", pgn("1/2-1/2", "{XBoard adjudication: repetition draw} 1/2-1/2"),
     [], None),
    ("opponent's flag falls", "white", pgn("1-0", "{White wins on time} 1-0"), [], None),
    ("an unknown command that is no move", "white",
     pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["152 <first : UNKNOWN COMMAND: cores 1\n", "152 <first : \n"], None),
    ("our flag falls as White", "white", pgn("0-1", "{Black wins on time} 0-1"), [], "on time"),
    ("our flag falls as Black", "black", pgn("1-0", "{White wins on time} 1-0"), [], "on time"),
    ("both flags fall", "white", pgn("1/2-1/2", "{Both players ran out of time} 1/2-1/2"), [],
     "on time"),
    ("illegal move", "white",
     pgn("0-1", "{Xboard: Forfeit due to invalid move: a1a5 (a1a5 via `0, `0) res=24} 0-1"),
     ["39832 <first : move a1a5\n", 'xboard: Illegal move "a1a5" from first machine\n'],
     "forfeit"),
    ("legal move rejected", "white", pgn("0-1", "{False illegal-move claim} 0-1"),
     ["30305 <first : Illegal move: b8c6\n"], "Illegal move: b8c6"),
    ("legal move answered as unknown", "white", pgn("0-1", "{Black wins on time} 0-1"),
     ["34023 >first : c8e6\n", "34025 <first : UNKNOWN COMMAND: c8e6\n", "34025 <first : \n"],
     "did not accept the move c8e6"),
    ("engine exits", "white", pgn("0-1", "{Black wins on time} 0-1"),
     ["Error: first chess program (/tmp/x/bin/engine) exited unexpectedly\n"], "exited"),
    ("error text from the engine", "white", pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["500 <first : tellusererror Illegal position\n"], "told the user"),
    ("game without a result", "white", pgn("*", "*"), [], "no result"),
    ("no saved game", "white", None, [], "no saved game"),
    ("pings answered in order, the last one at the exit left", "white",
     pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["10 >first : ping 1\n", "11 <first : pong 1\n", "20 >first : ping 2\n", "21 >second: ping 2\n",
      "22 <first : pong 2\n", "90 >first : ping 3\n"], None),
    ("a ping left unanswered", "white", pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["10 >first : ping 1\n", "20 >first : ping 2\n", "22 <first : pong 2\n", "90 >first : ping 3\n"],
     "1 of 3 pings"),
    ("a pong out of order", "white", pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["10 >first : ping 1\n", "11 >first : ping 2\n", "12 <first : pong 2\n", "13 <first : pong 1\n"],
     "no ping 2 waiting"),
    ("a pong without a ping", "white", pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"),
     ["12 <first : pong 4\n"], "no ping 4 waiting"),
    ("the opponent's faults are not ours", "white",
     pgn("1-0", "{Xboard: Forfeit due to invalid move: h7h1 (h7h1 via `0, `0) res=24} 1-0"),
     ['xboard: Illegal move "h7h1" from second machine\n', "700 <second: Illegal move: e2e4\n"],
     None),
]


class JudgeTest(unittest.TestCase):
    def test_cases(self):
        for name, colour, text, extra, fault in CASES:
            with self.subTest(name):
                faults, _, _ = judge(text, PLAYED + extra, "first", colour)
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(fault in f for f in faults),
                                    "expected a fault with %r, got %r" % (fault, faults))

    def test_a_game_without_moves_of_ours_fails(self):
        opponent_only = [line for line in PLAYED if "<first" not in line]
        faults, _, _ = judge(pgn("0-1", "{Black wins on time} 0-1"), opponent_only, "first",
                             "white")
        self.assertIn("our engine played no move", faults)

    def test_statistics_lines_are_collected(self):
        _, notes, stats = judge(pgn("1-0", "{Xboard adjudication: Checkmate} 1-0"), PLAYED,
                                "first", "white")
        self.assertEqual([s[5] for s in stats], [0, 4300])
        self.assertEqual(stats[1][1], 5390693)
        self.assertIn("our engine played 2 moves", notes)


if __name__ == "__main__":
    unittest.main()
