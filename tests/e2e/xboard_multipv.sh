#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# xboard's Engine Output header with our engine in analysis mode (on a virtual X server, xvfb):
# a right-click on "more" sends "option MultiPV=2" and the analysis starts again with two lines
# at each depth; a right-click on "best" excludes the best move, and the analysis starts again
# without it; a move on the board brings every move back.
#
# xboard 4.9.1 facts this relies on: the header's first line ("mover viewpoint  fewer /
# Multi-PV setting = 1 / more") and its second ("exclude: none best +tail") lie at fixed places
# in the Engine Output window's text, as its default font draws them.
engine=${1:?usage: xboard_multipv.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/xboard/gui.bash"

header() {
  # The thinking lines of the debug log after its line number $1: "DEPTH FIRST-MOVE" each.
  after() { tail -n +"$1" "$work/debug.log" | sed -nE 's/^[0-9]+ <first : +([0-9]+) +-?[0-9]+ +[0-9]+ +[0-9]+  ([a-h][1-8][a-h][1-8][qrbn]?).*/\1 \2/p'; }
  # The line number of the last debug-log line that matches $1.
  line_of() { grep -naE "$1" "$work/debug.log" | tail -1 | cut -d: -f1; }
  log_wait '>first : analyze$' 0 20 || fail "xboard sent no analyze"
  log_wait "$thinking" 3 20 || fail "fewer than four thinking lines at the start"
  local output
  output=$(xdotool search --onlyvisible --name '^Engine output$' | head -1)
  [ -n "$output" ] || { fail "no Engine Output window"; return 1; }

  xdotool mousemove --window "$output" 415 29 click 3
  log_wait '>first : option MultiPV=2$' 0 10 || { fail "'more' sent no option MultiPV=2"; return 1; }
  local from
  from=$(line_of '>first : option MultiPV=2$')
  # Two lines of each depth once the analysis has started again: depth 3 twice, say.
  two_lines() { [ "$(after "$from" | awk '$1 == 3' | wc -l)" -ge 2 ]; }
  local i
  for ((i = 0; i < 100; i++)); do two_lines && break; sleep 0.1; done
  two_lines || fail "no two lines of depth 3 after MultiPV=2"

  xdotool mousemove --window "$output" 100 46 click 3
  log_wait '>first : exclude [a-h][1-8][a-h][1-8]$' 0 10 || { fail "'best' sent no exclude"; return 1; }
  from=$(line_of '>first : exclude ')
  local excluded
  excluded=$(sed -n "${from}s/.*exclude //p" "$work/debug.log")
  # Once the analysis starts again (depth 1), no line starts with the excluded move.
  restarted() { after "$from" | awk '$1 == 1 { found = 1 } found && $1 >= 4 { deep = 1 } END { exit !deep }'; }
  for ((i = 0; i < 100; i++)); do restarted && break; sleep 0.1; done
  restarted || fail "no new analysis after excluding $excluded"
  if after "$from" | awk -v m="$excluded" '$1 == 1 { found = 1 } found && $2 == m { bad = 1 } END { exit !bad }'; then
    fail "a line starts with the excluded move $excluded"
  fi
  # A move brings every move back: the status after it counts all twenty of Black's moves.
  type_move e2e4
  log_wait '>first : e2e4$' 0 10 || { fail "the move e2e4 did not reach the engine"; return 1; }
  from=$(line_of '>first : e2e4$')
  all_back() { tail -n +"$from" "$work/debug.log" | grep -qaE '<first : stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 20( [a-h][1-8][a-h][1-8])?$'; }
  for ((i = 0; i < 100; i++)); do all_back && break; sleep 0.1; done
  all_back || fail "no status of all twenty moves after 1. e4"
  return 0
}
gui_run header -initialMode Analysis
[ $? -eq 0 ] || failures=$((failures + 1))
[ "$(log_count '<first : move ')" -eq 0 ] || fail "the engine moved in analysis mode"
[ "$(log_count '<first : (Illegal|tellusererror|UNKNOWN)')" -eq 0 ] || fail "the engine refused a line"
echo "thinking lines: $(log_count "$thinking")"
gui_finish
