#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The judge of the xboard games must pass clean games and catch every kind of fault; this runs its
# own checks on log excerpts, without xboard. Arguments (engine, perft, bench) are not used.
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/xboard/check_game_test.py"
