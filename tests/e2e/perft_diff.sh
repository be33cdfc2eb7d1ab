#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Quick differential perft: our divide against stockfish's on 40 positions at depth 2.
# Arguments: <engine path> <perft path> <bench path>; only the perft path is used.
set -u
perft=${2:?usage: perft_diff.sh ENGINE PERFT BENCH}
here=$(cd "$(dirname "$0")" && pwd)

stockfish=$(command -v stockfish || true)
if [ -z "$stockfish" ] && [ -x /usr/games/stockfish ]; then
  stockfish=/usr/games/stockfish
fi
if [ -z "$stockfish" ]; then
  echo "perft_diff: skipped: stockfish is not installed"
  exit 77
fi

exec timeout 120 python3 "$here/../../tools/perft_diff.py" \
  --positions 40 --depth 2 --seed 7 --perft "$perft" --stockfish "$stockfish"
