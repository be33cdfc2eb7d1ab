#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A take-back in a game against xboard's user (on a virtual X server, xvfb): the user plays 1. e4,
# the engine answers, the user takes both moves back with Retract Move (xboard sends "remove"),
# plays 1. d4 instead, and the engine answers with a move that xboard accepts as legal.
engine=${1:?usage: xboard_takeback.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/xboard/gui.bash"

takeback() {
  log_wait '<first : pong ' 0 20 || fail "the engine did not start"
  sleep 0.5
  type_move e2e4
  log_wait '>first : e2e4$' 0 10 || fail "xboard did not send e2e4"
  log_wait '<first : move ' 0 30 || fail "no answer to 1. e4"
  sleep 0.5
  press ctrl+x
  log_wait '>first : remove$' 0 10 || fail "Retract Move sent no remove"
  sleep 0.5
  type_move d2d4
  log_wait '>first : d2d4$' 0 10 || fail "xboard did not send d2d4"
  log_wait '<first : move ' 1 30 || fail "no answer to 1. d4"
  sleep 0.5
  return 0
}
# Half a minute for the game: the engine takes about a second a move.
gui_run takeback -tc 0:30 -inc 0
[ $? -eq 0 ] || failures=$((failures + 1))
# xboard reports an illegal engine move on its own output, not in the debug log.
if grep -qaE 'llegal move' "$work/xboard.out" "$work/debug.log"; then
  fail "an illegal move:"
  grep -haE 'llegal move' "$work/xboard.out" "$work/debug.log" | head -5
fi
[ "$(log_count '<first : (Error|Illegal|tellusererror|UNKNOWN)')" -eq 0 ] || fail "the engine refused a line"
grep -aE '(>|<)first : (e2e4|d2d4|remove|move .*)$' "$work/debug.log"
gui_finish
