#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A game through xboard from a set-up position in which our engine's first move, a free rook taken
# by its knight, leaves king and knight against king and knight. A mate is still possible there,
# so the engine must play on instead of claiming a draw by insufficient material (xboard forfeits
# a false claim). Both engines search to depth 4, so the game is quick. The opponent is hoichess:
# fairymax was seen to die now and then when set up in this ending.
# Arguments: <engine path> <perft path> <bench path>; only the engine path is used.
set -u
engine=${1:?usage: xboard_material.sh ENGINE PERFT BENCH}
here=$(cd "$(dirname "$0")" && pwd)

find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true
}
xboard=$(find_tool xboard)
xvfb=$(find_tool xvfb-run)
hoichess=$(find_tool hoichess)
opponent=${hoichess:+$hoichess -x}
if [ -z "$xboard" ] || [ -z "$xvfb" ] || [ -z "$opponent" ]; then
  echo "xboard_material: skipped: needs xboard, xvfb-run and hoichess"
  exit 77
fi

work=$(mktemp -d /tmp/kestrove-material.XXXXXX)
mkdir -p "$work/engine" "$work/bin" "$work/opponent"
ln -s "$(readlink -f "$engine")" "$work/bin/engine"
echo '4k3/1n6/8/3r4/8/2N5/8/4K3 w - - 0 1' >"$work/start.fen"

HOME="$work" timeout -k 10 280 "$xvfb" -a "$xboard" -noGUI -xexit -saveSettingsOnExit false \
  -fcp "$work/bin/engine" -fd "$work/engine" -scp "$opponent" -sd "$work/opponent" \
  -lpf "$work/start.fen" -matchGames 1 -tc 5 -depth 4 -adjudicateDrawMoves 100 \
  -saveGameFile "$work/game.pgn" -debugMode true -nameOfDebugFile "$work/game.log" \
  >"$work/xboard.out" 2>&1

status=0
python3 "$here/xboard/check_game.py" "$work/game.pgn" "$work/game.log" first white "$work/xboard.out" || status=1
if ! grep -Eq '^1\. Nxd5 ' "$work/game.pgn" 2>/dev/null; then
  echo "FAULT: the game did not open with Nxd5 into king and knight against king and knight"
  status=1
fi
if grep -Eq '<first : .*Insufficient material' "$work/game.log" 2>/dev/null; then
  echo "FAULT: our engine claimed insufficient material:"
  grep -E '<first : .*Insufficient material' "$work/game.log"
  status=1
fi
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
  echo "all checks passed"
else
  [ -f "$work/game.pgn" ] && cat "$work/game.pgn"
  echo "xboard_material: files kept in $work"
fi
exit "$status"
