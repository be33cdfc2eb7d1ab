#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole games in the UCI dialect through a real adapter: xboard (headless, on a virtual X server)
# runs our engine behind polyglot, which speaks UCI to it and ponders with it, in two games at
# fifteen seconds plus half a second a move against fairymax, as White and as Black, both at once.
# polyglot passes the increment on in whole seconds only, so the engine finds it in the clocks; the
# sanitizer build looks at its input too seldom to keep within a tenth of a second. Each game
# passes when check_game.py finds a result and no illegal move, error or loss on time by our
# engine, and polyglot's log shows a bestmove for every go and nothing it could not read.
# Arguments: <engine path> <perft path> <bench path>; only the engine path is used.
set -u
engine=${1:?usage: uci_polyglot.sh ENGINE PERFT BENCH}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)

find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true
}
xboard=$(find_tool xboard)
xvfb=$(find_tool xvfb-run)
polyglot=$(find_tool polyglot)
fairymax=$(find_tool fairymax)
if [ -z "$xboard" ] || [ -z "$xvfb" ] || [ -z "$polyglot" ] || [ -z "$fairymax" ]; then
  echo "uci_polyglot: skipped: needs xboard, xvfb-run, polyglot and fairymax"
  exit 77
fi

engine=$(readlink -f "$engine")
work=$(mktemp -d /tmp/kestrove-polyglot.XXXXXX)
mkdir -p "$work/engine" "$work/bin" "$work/white-opponent" "$work/black-opponent"
# xboard splits its engine command at blanks, so the engine gets a link with a blank-free path.
ln -s "$engine" "$work/bin/engine"
[ -f "$tree/kesbook.pgn" ] && cp "$tree/kesbook.pgn" "$work/engine/"

# One game: name, our colour. polyglot runs in our engine's directory and logs both sides of its
# conversation. fairymax crashes in about half of its starts when it is sent "computer", which an
# empty computer string avoids.
play() {
  local name=$1 colour=$2 black=false
  [ "$colour" = black ] && black=true
  HOME="$work" "$xboard" -noGUI -xexit -saveSettingsOnExit false \
    -fcp "$polyglot -noini -ec $work/bin/engine -log true -lf $work/$name-polyglot.log" -fd "$work/engine" \
    -scp "$fairymax" -sd "$work/$colour-opponent" -secondComputerString "" \
    -firstPlaysBlack "$black" -matchGames 1 -tc 0:15 -inc 0.5 \
    -autoCallFlag true -adjudicateDrawMoves 120 \
    -saveGameFile "$work/$name.pgn" \
    -debugMode true -nameOfDebugFile "$work/$name.log" \
    >"$work/$name.out" 2>&1
}
export xboard polyglot fairymax work

echo "uci_polyglot: $engine behind $polyglot against $fairymax"
timeout -k 10 300 "$xvfb" -a bash -c "$(declare -f play)"'
  play white-game white &
  play black-game black &
  wait'
echo "uci_polyglot: xboard finished with status $?"

status=0
for colour in white black; do
  name=$colour-game
  log=$work/$name-polyglot.log
  echo "uci_polyglot: game with our engine as $colour ($work/$name.pgn)"
  python3 "$here/xboard/check_game.py" "$work/$name.pgn" "$work/$name.log" first "$colour" "$work/$name.out" ||
    status=1
  gos=$(grep -c 'Adapter->Engine: go ' "$log" 2>/dev/null)
  answers=$(grep -c 'Engine->Adapter: bestmove ' "$log" 2>/dev/null)
  ponderhits=$(grep -c 'Adapter->Engine: ponderhit' "$log" 2>/dev/null)
  echo "  go ${gos:-0}, bestmove ${answers:-0}, ponderhit ${ponderhits:-0}"
  # polyglot's "quit" may end a last search before its answer is read.
  if [ "${gos:-0}" -eq 0 ] || [ "${answers:-0}" -lt $((gos - 1)) ]; then
    echo "FAULT: not every go was answered"
    status=1
  fi
  # polyglot reports engine text it could not use, such as a move that is not legal.
  if grep -iE 'POLYGLOT.*(illegal|unknown|error)' "$log"; then
    echo "FAULT: polyglot could not use what our engine sent"
    status=1
  fi
done

if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  for colour in white black; do
    [ -f "$work/$colour-game.pgn" ] && cat "$work/$colour-game.pgn"
    [ -f "$work/$colour-game-polyglot.log" ] && { echo "--- end of $colour-game-polyglot.log"; tail -n 30 "$work/$colour-game-polyglot.log"; }
  done
  echo "uci_polyglot: files kept in $work"
fi
exit "$status"
