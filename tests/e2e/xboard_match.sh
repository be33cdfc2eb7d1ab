#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole games through a real front end: xboard (headless, on a virtual X server) runs three games
# at once at half a minute plus half a second a move (a fractional increment), our engine as White
# against hoichess, as Black against sjeng and as Black against fairymax. xboard speaks the second protocol version and pings the engine. Each game
# passes when its saved PGN holds a result and xboard's debug log shows no illegal move, no
# rejected move, no error, no loss on time by our engine and every ping answered in order.
# Arguments: <engine path> <perft path> <bench path>; only the engine path is used.
# The engine runs in a directory of its own; a kesbook.pgn at the top of the source tree is
# copied there so that the engine plays from its book.
set -u
engine=${1:?usage: xboard_match.sh ENGINE PERFT BENCH}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)

find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true
}
xboard=$(find_tool xboard)
xvfb=$(find_tool xvfb-run)
hoichess=$(find_tool hoichess)
sjeng=$(find_tool sjeng)
fairymax=$(find_tool fairymax)
white_opponent=${hoichess:+$hoichess -x}
black_opponent=$sjeng
[ -n "$white_opponent" ] || white_opponent=$sjeng
[ -n "$black_opponent" ] || black_opponent=$white_opponent
if [ -z "$xboard" ] || [ -z "$xvfb" ] || [ -z "$white_opponent" ] || [ -z "$fairymax" ]; then
  echo "xboard_match: skipped: needs xboard, xvfb-run, fairymax and hoichess or sjeng"
  exit 77
fi

engine=$(readlink -f "$engine")
if [ ! -x "$engine" ]; then
  echo "xboard_match: engine $engine not found"
  exit 1
fi

work=$(mktemp -d /tmp/kestrove-xboard.XXXXXX)
mkdir -p "$work/engine" "$work/bin" "$work/white-opponent" "$work/black-opponent" "$work/fairymax-opponent"
# xboard splits its engine command at blanks, so it gets a link with a blank-free path.
ln -s "$engine" "$work/bin/engine"
if [ -f "$tree/kesbook.pgn" ]; then
  cp "$tree/kesbook.pgn" "$work/engine/"
fi

# One game: name, our colour, opponent command, opponent directory, then the time control and
# further xboard options.
play() {
  local name=$1 colour=$2 opponent=$3 directory=$4
  shift 4
  xboard_game "$work" "$name" "$colour" "$work/bin/engine" "$work/engine" "$opponent" "$work/$directory" \
    -adjudicateDrawMoves 120 "$@"
}
export xboard work

echo "xboard_match: $engine as White against $white_opponent, as Black against $black_opponent and $fairymax"
# xvfb-run is a POSIX shell script, which drops exported functions, so the functions travel
# inside the command text. fairymax 5.0b crashes in about half of its starts when it receives
# "computer", which xboard sends in engine-engine games: an empty computer string avoids that.
timeout -k 10 560 "$xvfb" -a bash -c "$(cat "$here/xboard/play_game.bash"; declare -f play)"'
  play white-game white "$0" white-opponent -tc 0:30 -inc 0.5 &
  play black-game black "$1" black-opponent -tc 0:30 -inc 0.5 &
  play fairymax-game black "$2" fairymax-opponent -tc 0:30 -inc 0.5 -secondComputerString "" &
  wait' "$white_opponent" "$black_opponent" "$fairymax"
echo "xboard_match: xboard finished with status $?"

status=0
for game in white-game:white black-game:black fairymax-game:black; do
  name=${game%%:*}
  colour=${game#*:}
  echo "xboard_match: $name with our engine as $colour ($work/$name.pgn)"
  if ! python3 "$here/xboard/check_game.py" "$work/$name.pgn" "$work/$name.log" first "$colour" \
      "$work/$name.out"; then
    status=1
    [ -f "$work/$name.pgn" ] && cat "$work/$name.pgn"
    [ -f "$work/$name.log" ] && { echo "--- end of $name.log"; tail -n 40 "$work/$name.log"; }
  fi
done

if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  echo "xboard_match: files kept in $work"
fi
exit "$status"
