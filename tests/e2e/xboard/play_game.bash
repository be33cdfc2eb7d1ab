# SPDX-License-Identifier: GPL-3.0-or-later
# One game in xboard without its window, our engine as xboard's first engine. Shared by the
# xboard end-to-end tests and tools/match.py. Source it, then call (under an X server, such as
# xvfb-run's):
#
#   xboard_game DIR NAME COLOUR ENGINE ENGINE_DIR OPPONENT OPPONENT_DIR [XBOARD OPTIONS...]
#
# COLOUR is white or black, our engine's side; ENGINE and OPPONENT are the commands xboard starts
# (it splits them at blanks), each in its own working directory; the options that follow set the
# time control and anything else. The saved game goes to DIR/NAME.pgn, xboard's debug log to
# DIR/NAME.log and what xboard itself printed to DIR/NAME.out. HOME points at DIR so that no
# settings of the user's are read or written. $xboard may name the xboard program.
xboard_game() {
  local dir=$1 name=$2 colour=$3 engine=$4 engine_dir=$5 opponent=$6 opponent_dir=$7 black=false
  shift 7
  [ "$colour" = black ] && black=true
  HOME="$dir" "${xboard:-xboard}" -noGUI -xexit -saveSettingsOnExit false \
    -fcp "$engine" -fd "$engine_dir" \
    -scp "$opponent" -sd "$opponent_dir" \
    -firstPlaysBlack "$black" -matchGames 1 -autoCallFlag true \
    -saveGameFile "$dir/$name.pgn" \
    -debugMode true -nameOfDebugFile "$dir/$name.log" \
    "$@" >"$dir/$name.out" 2>&1
}
