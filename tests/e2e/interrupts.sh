#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A running search stops when a line arrives: "?" makes the engine move now, a move ends a ponder
# search, and the end of input ends the program with status 0, also in the middle of a search.
# The clock is set so long that only input can end these searches; the waits are hang guards.
engine=${1:?usage: interrupts.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

deep_line="^ ?[5-9] .*$move_re"  # a thinking line of iteration 5 or later: the search is running

# "?" makes the engine play at once; the "?" itself is then answered as unknown.
start_engine
send "new\nforce\ne2e4\ntime 100000000\ngo\n"
if wait_for "$deep_line"; then
  send "?\n"
  wait_for '^1\. \.\.\. ' || fail "no move after ?"
  wait_for '^UNKNOWN COMMAND: \?$' || fail "? not answered after the move"
else
  fail "search output for ? never came"
fi
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after quit"

# Pondering: after "hard" with the opponent to move the engine searches at once; the next lines
# end that search, and the opponent's move is answered.
start_engine
send "new\nhard\n"
if wait_for "$deep_line"; then
  [ "$(grep -c '^1\. \.\.\. ' out.txt)" -eq 0 ] || fail "a ponder search played a move"
  send "time 100\ne2e4\n"  # a short clock for the reply
  wait_for '^1\. \.\.\. ' || fail "no reply after the ponder search"
else
  fail "no ponder search after hard"
fi
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after pondering"
expect_file err.txt "" "no error while pondering"

# The engine ponders again after each move of its own (and never with "easy").
start_engine
send "new\nhard\nsd 3\ne2e4\n"
# Thinking lines after the statistics line come from the ponder search.
pondered() { awk '/^kibitz /{after = 1; next} after && /^ ?[0-9]+ /{found = 1} END{exit !found}' out.txt; }
wait_until 30 pondered || { fail "no ponder search after the engine's move"; cat out.txt; }
send "quit\n"
wait_exit

# End of input in the middle of a search: the search stops, the move is played, the program ends
# with status 0.
start_engine
send "new\nforce\ne2e4\ntime 100000000\ngo\n"
if wait_for "$deep_line"; then
  close_input
  wait_exit || fail "no exit at end of input during a search"
  [ "$status" -eq 0 ] || fail "exit status $status at end of input during a search"
  expect_match out.txt '^1\. \.\.\. ' "move played when the input ended"
else
  fail "search output for the end-of-input case never came"
  close_input
  wait_exit
fi

# End of input while pondering.
start_engine
send "new\nhard\n"
if wait_for "$deep_line"; then
  close_input
  wait_exit || fail "no exit at end of input during a ponder search"
  [ "$status" -eq 0 ] || fail "exit status $status at end of input during a ponder search"
else
  fail "no ponder search for the end-of-input case"
  close_input
  wait_exit
fi

finish_script
