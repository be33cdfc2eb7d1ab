#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the scoring of tools/match.py: the Elo difference and its interval, and which endings
it reports as abnormal and whose fault they are."""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import match  # noqa: E402

# result, reason, our colour, log lines, exit statuses (ours, theirs), expected fragment or None
ENDINGS = [
    ("1-0", "Xboard adjudication: Checkmate", "white", [], (0, 0), None),
    ("0-1", "White resigns", "white", [], (0, 0), None),
    ("1/2-1/2", "Draw by repetition", "black", [], (0, 0), None),
    ("1/2-1/2", "Xboard adjudication: 50-move rule", "black", [], (0, 0), None),
    # xboard ends an engine that is slow to quit with SIGTERM: no fault.
    ("1-0", "Xboard adjudication: Checkmate", "white", [], (0, 143), None),
    ("1-0", "White wins on time", "white", [], (0, 0), "time loss by the opponent"),
    ("0-1", "Black wins on time", "white", [], (0, 0), "time loss by our engine"),
    ("1/2-1/2", "Both flags fell", "white", [], (0, 0), "time loss by both sides"),
    ("0-1", "False draw claim: 'Insufficient material'", "white", [], (0, 0), "false claim by our engine"),
    ("0-1", "False win claim: '1-0'", "black", [], (0, 0), "false claim by the opponent"),
    ("1-0", "Xboard: Forfeit due to illegal move: Ke2 (e1e2)", "black", [], (0, 0), "illegal move by our engine"),
    ("0-1", "Xboard: Forfeit due to invalid move: x (a1a1 via a1, a1) res=0", "black", [], (0, 0),
     "illegal move by the opponent"),
    (None, "no saved game", "white", [], (0, 0), "unfinished: no saved game"),
    # A crash wins over what the result says: here the crashed opponent only lost on time.
    ("1-0", "White wins on time", "white", [], (0, 139), "crash: the opponent crashed (SIGSEGV)"),
    (None, "no saved game", "black", [], (134, 0), "crash: our engine crashed (SIGABRT)"),
    ("0-1", "Black mates", "white", [], (1, 0), "crash: our engine exited with status 1"),
    ("0-1", "White wins on time", "white",
     ["Error: first chess program (engine) exited unexpectedly\n"], (None, None), "crash: our engine exited"),
]


class EndingTest(unittest.TestCase):
    def test_endings(self):
        for result, reason, colour, log, statuses, expected in ENDINGS:
            with self.subTest(reason=reason, statuses=statuses):
                got = match.abnormal_ending(result, reason, colour, log, statuses)
                if expected is None:
                    self.assertIsNone(got)
                else:
                    self.assertIsNotNone(got)
                    self.assertIn(expected, got)

    def test_result_from_saved_game(self):
        pgn = '[White "Kestrove 5.2.1 RV"]\n[Result "0-1"]\n\n1. f3 e5 2. g4 Qh4#\n{Black mates} 0-1\n'
        self.assertEqual(match.game_result(pgn), ("0-1", "Black mates"))
        self.assertEqual(match.game_result('[Result "*"]\n\n1. e4 *\n'), (None, ""))
        self.assertEqual(match.game_result(None), (None, "no saved game"))
        self.assertEqual(match.our_points("0-1", "black"), 1.0)
        self.assertEqual(match.our_points("0-1", "white"), 0.0)
        self.assertEqual(match.our_points("1/2-1/2", "white"), 0.5)


class EloTest(unittest.TestCase):
    def test_known_scores(self):
        self.assertEqual(match.elo(0.5), 0)
        self.assertAlmostEqual(match.elo(0.75), 190.85, places=1)
        self.assertAlmostEqual(match.elo(0.25), -190.85, places=1)
        self.assertEqual(match.elo(1.0), math.inf)
        self.assertEqual(match.elo(0.0), -math.inf)

    def test_interval(self):
        # 10 wins, 10 losses: score 0.5, standard error sqrt(0.25 / 20); 1.96 of them either side.
        difference, low, high = match.elo_interval(10, 0, 10)
        self.assertEqual(difference, 0)
        self.assertAlmostEqual(low, match.elo(0.5 - 1.96 * math.sqrt(0.25 / 20)), places=6)
        self.assertAlmostEqual(low, -163.3, delta=0.5)
        self.assertAlmostEqual(high, -low, places=6)
        # Draws narrow the interval around the same score.
        _, low_draws, _ = match.elo_interval(5, 10, 5)
        self.assertGreater(low_draws, low)
        # The interval is clipped at a score of 0 and 1.
        self.assertEqual(match.elo_interval(1, 0, 1)[1:], (-math.inf, math.inf))
        difference, low, high = match.elo_interval(7, 2, 1)
        self.assertAlmostEqual(difference, 240.8, delta=0.1)
        self.assertLess(low, difference)
        self.assertEqual(high, math.inf)
        # All games alike: no spread, so no interval.
        self.assertEqual(match.elo_interval(4, 0, 0), (math.inf, None, None))
        self.assertIsNone(match.elo_interval(0, 0, 0))


class MoveTimeTest(unittest.TestCase):
    # xboard's debug log of a few moves: the first engine thinks on its own move, the second is
    # told to move with "go", and a line of thinking or pondering in between does not count.
    LOG = [
        "623 >first : time 1000\n",
        "623 >first : otim 1000\n",
        "623 >first : go\n",
        "624 <first : move d2d4\n",
        "624 >second: time 1000\n",
        "625 >second: otim 1009\n",
        "625 >second: go\n",
        "880 <second: 5 +22 1 55447 Nf6\n",
        "912 <second: move g8f6\n",
        "913 <first : 1 +12 0 230 (Nf6) c4\n",
        "914 >first : time 1009\n",
        "914 >first : otim 1000\n",
        "914 >first : g8f6\n",
        "1302 <first : move c2c4\n",
        "1310 <first : move e2e4\n",  # no move was asked for: not counted
    ]

    def test_move_times(self):
        self.assertEqual(match.move_times(self.LOG, "first"), [1, 388])
        self.assertEqual(match.move_times(self.LOG, "second"), [287])
        self.assertEqual(match.move_times([], "first"), [])


if __name__ == "__main__":
    unittest.main()
