#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A limited level (--elo) answers like the full engine: its budget ends even a search that at full
# strength runs for minutes, "go infinite" and "go ponder" wait for "stop" and "ponderhit" with
# "isready" answered meanwhile, the clock still limits it, and in protocol 2 it moves, answers
# "ping" and does not ponder. The waits are hang guards, not speed checks.
engine=${1:?usage: strength_levels.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

long_checks="2k5/3q4/7p/7p/7P/4b1K1/8/r1B2r2 b - - 8 80"  # depth 1 takes minutes at full strength

# The budget ends a depth-one search through long check sequences.
start_engine --elo 1400
send "uci\nposition fen $long_checks\ngo depth 1\n"
wait_for "^bestmove $move_re" 20 || fail "no bestmove for go depth 1 at level 1400"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after the depth-one search"

# go infinite: the level's search ends by itself, but the answer waits for stop.
start_engine --elo 1600
send "uci\nucinewgame\nposition startpos moves e2e4 c7c5\ngo infinite\n"
wait_for '^info depth [0-9]+ .* pv ' || fail "no thinking line for go infinite"
sleep 1
send "isready\n"
wait_for '^readyok$' || fail "isready not answered during go infinite"
grep -q '^bestmove' out.txt && fail "bestmove before stop"
send "stop\n"
wait_for "^bestmove $move_re" || fail "no bestmove after stop"
# go ponder, then ponderhit: the answer comes after the ponderhit.
send "position startpos moves e2e4 c7c5 g1f3\ngo ponder wtime 5000 btime 5000\n"
sleep 1
[ "$(grep -c '^bestmove' out.txt)" -eq 1 ] || fail "bestmove before ponderhit"
send "ponderhit\n"
wait_until 20 sh -c "[ \$(grep -c '^bestmove' out.txt) -eq 2 ]" || fail "no bestmove after ponderhit"
# A clock of a tenth of a second: answered in time.
send "position startpos moves e2e4 c7c5 g1f3 d7d6\ngo wtime 100 btime 100\n"
wait_until 10 sh -c "[ \$(grep -c '^bestmove' out.txt) -eq 3 ]" || fail "no bestmove on a short clock"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after the UCI searches"
expect_file err.txt "" "nothing on standard error"

# Protocol 2 with pondering on: the level moves, answers ping at once and does not ponder.
start_engine --elo 1200
send "xboard\nprotover 2\nnew\nhard\npost\ntime 3000\notim 3000\ne2e4\n"
wait_for '^move ' || fail "no move in protocol 2"
lines_after_move() { awk '/^move /{after = 1; next} after && /^ ?[0-9]+ /' out.txt | wc -l; }
sleep 1
[ "$(lines_after_move)" -eq 0 ] || { fail "thinking lines after the move: a ponder search"; cat out.txt; }
send "ping 7\n"
wait_for '^pong 7$' || fail "ping not answered"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status in protocol 2"

finish_script
