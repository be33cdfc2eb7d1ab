#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The match tool's scoring and its reading of abnormal endings, on fixed cases, without xboard.
# Arguments (engine, perft, bench) are not used.
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/xboard/match_test.py"
