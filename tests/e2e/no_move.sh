#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Positions the engine must not play from: a set-up it cannot play, and a side with no legal
# move. It neither thinks nor spins, and takes commands as usual.
engine=${1:?usage: no_move.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

# An unplayable set-up is refused; moves are illegal and "go" does not think until "new".
for fen in '8/8/8/8/8/8/8/8 w - - 0 1' '4k3/8/8/8/8/8/8/4K2r b - - 0 1' '3Pk3/8/8/8/8/8/8/4K3 w - - 0 1' \
  'kk6/8/8/8/8/8/8/4K3 w - - 0 1'; do
  run_session "force\nsetboard $fen\ne2e4\nKe2\ngo\nforce\nnew\nsd 2\ne2e4\nquit\n"
  expect_file err.txt "Illegal move: e2e4\n\nIllegal move: Ke2\n\n" "$fen: moves refused"
  sed -n '1,5p' out.txt >head.txt
  expect_file head.txt "tellusererror Illegal position\nUNKNOWN COMMAND: e2e4\n\nUNKNOWN COMMAND: Ke2\n\n" "$fen: answers"
  # After "new" the engine plays Black again and answers 1. e4: the "go" on the bad position
  # printed nothing, so the only move line is this one.
  [ "$(grep -c '^[0-9]*\. \.\.\. ' out.txt)" -eq 1 ] || { fail "$fen: exactly one move, after new"; cat out.txt; }
  expect_match out.txt '^1\. \.\.\. ' "$fen: the engine plays after new"
done

# A good set-up after a bad one makes the position playable again.
run_session "force\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nKd2\nquit\n"
expect_file out.txt "tellusererror Illegal position\n" "good set-up after a bad one"
expect_file err.txt "" "the move after the good set-up is legal"

# The same check guards a position given with "-sd", which is a bad argument: the engine does
# not start.
run_session "go\ne2e4\nquit\n" -sd 3 '4k3/8/8/8/8/8/8/4K2r b - - 0 1'
expect_file out.txt "" "-sd with an unplayable position: nothing for the front end"
[ "$status" -eq 2 ] || fail "-sd with an unplayable position: exit status $status, not 2"

# The engine's side has no legal move: it prints nothing, does not spin, and answers commands.
# Each case leads the engine into that state and names the result line it expects on the way.
mated_by_opponent() {
  send "force\nsetboard 7k/5K1p/8/7P/8/8/8/1B4R1 b - - 0 1\nsd 3\ngo\n"
  wait_for '^1\. \.\.\. h7h6$' || fail "mated: the engine's only move"
  send "g1g8\n"
  result='1-0 {White mates}'
}
stalemated_by_opponent() {
  send "force\nsetboard 7k/5K2/8/8/8/8/8/6Q1 w - - 0 1\ng1g6\ngo\n"
  result='1/2-1/2 {Stalemate}'
}
already_mated() {
  send "new\nforce\nf3\ne5\ng4\nQh4\ngo\n"
  result='0-1 {Black mates}'
}
for name in mated_by_opponent stalemated_by_opponent already_mated; do
  start_engine
  "$name"
  send "ping\n"
  wait_for '^UNKNOWN COMMAND: ping' || fail "$name: no answer while it has no move"
  ticks_before=$(engine_cpu_ticks)
  sleep 1
  ticks_after=$(engine_cpu_ticks)
  # A spinning loop would use the whole second (100 ticks); a waiting one uses next to none.
  [ $((ticks_after - ticks_before)) -lt 50 ] || fail "$name: the engine spins ($((ticks_after - ticks_before)) ticks in a second)"
  send "quit\n"
  wait_exit
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
  grep -Fqx -- "$result" out.txt || { fail "$name: no line '$result'"; cat out.txt; }
  # The output ends with the result and the answer to ping: no move for the side that has none.
  tail -n 3 out.txt >tail.txt
  expect_file tail.txt "$result\nUNKNOWN COMMAND: ping\n\n" "$name: nothing after the result"
  expect_file err.txt "" "$name: no error"
done

finish_script
