#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Quick Chess960 differential perft: our divide against stockfish's with UCI_Chess960, on the
# castling cases and a few random start positions at depth 3, with the X-FEN our perft writes read
# back by stockfish. The full runs (every start position, deeper) are tools/perft960_diff.py's.
# Arguments: <engine path> <perft path> <bench path>; only the perft path is used.
set -u
perft=${2:?usage: perft960_diff.sh ENGINE PERFT BENCH}
here=$(cd "$(dirname "$0")" && pwd)

stockfish=$(command -v stockfish || true)
if [ -z "$stockfish" ] && [ -x /usr/games/stockfish ]; then
  stockfish=/usr/games/stockfish
fi
if [ -z "$stockfish" ]; then
  echo "perft960_diff: skipped: stockfish is not installed"
  exit 77
fi

exec timeout 120 python3 "$here/../../tools/perft960_diff.py" \
  --special --starts 12 --depth 3 --seed 7 --perft "$perft" --stockfish "$stockfish"
