#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# xboard's analysis mode with our engine (on a virtual X server, xvfb): thinking lines from the
# start, a status line for xboard's periodic "." request, a new analysis after a move typed on
# the board and after stepping back (xboard sends "undo"), nothing more after leaving analysis
# (Edit Game: "exit"), and never a move of the engine's own.
engine=${1:?usage: xboard_analysis.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/xboard/gui.bash"

analysis() {
  log_wait '>first : analyze$' 0 20 || fail "xboard sent no analyze"
  log_wait "$thinking" 3 20 || fail "fewer than four thinking lines at the start"
  # xboard asks for a status update two seconds into the analysis.
  log_wait '<first : stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 20( [a-h][1-8][a-h][1-8])?$' 0 10 ||
    fail "no status line for xboard's periodic update"
  type_move e2e4
  log_wait '>first : e2e4$' 0 10 || fail "the move e2e4 did not reach the engine"
  # The analysis of the position after 1. e4 starts at depth 1 with a move of Black's.
  log_wait '<first :  1 +-?[0-9]+ +[0-9]+ +[0-9]+  [a-h][78]' 0 10 || fail "no analysis after 1. e4"
  press alt+Left
  log_wait '>first : undo$' 0 10 || fail "stepping back sent no undo"
  log_wait '<first :  1 +-?[0-9]+ +[0-9]+ +[0-9]+  [a-h][12]' 1 10 || fail "no new analysis after the undo"
  press ctrl+e
  log_wait '>first : exit$' 0 10 || fail "Edit Game sent no exit"
  sleep 1
  local after
  after=$(log_count "$thinking")
  sleep 1.5
  [ "$(log_count "$thinking")" -eq "$after" ] || fail "thinking lines after exit"
  return 0
}
gui_run analysis -initialMode Analysis
[ $? -eq 0 ] || failures=$((failures + 1))
[ "$(log_count '<first : move ')" -eq 0 ] || fail "the engine moved in analysis mode"
[ "$(log_count '<first : (Error|Illegal|tellusererror|UNKNOWN)')" -eq 0 ] || fail "the engine refused a line"
echo "thinking lines: $(log_count "$thinking")"
gui_finish
