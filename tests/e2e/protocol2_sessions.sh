#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The second protocol version in live sessions, where lines arrive while the engine searches: the
# feature line a front end of that version reads, "ping" and "hint" answered at once while the
# engine ponders with the ponder search going on, "." while analysing with the analysis going on,
# "?" during the engine's own search, and the end of input during a search. The waits are guards
# against a hang, not speed checks.
engine=${1:?usage: protocol2_sessions.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

features='feature option="OwnBook -check 1"
feature option="MultiPV -spin 1 1 64"
feature option="Clear Hash -button"
feature option="UCI_LimitStrength -check 0"
feature option="UCI_Elo -spin 2050 800 2050"
feature option="Skill Level -spin 20 0 20"
feature option="Move Overhead -spin 10 0 5000"
feature ping=1 setboard=1 playother=1 usermove=0 time=1 draw=0 sigint=0 sigterm=0 reuse=1 analyze=1 colors=0 smp=1 memory=1 exclude=1 variants="normal,fischerandom" myname="'"$engine_name"'" done=1'

# The deepest iteration of the thinking lines in out.txt from line $1 on.
deepest_from() { tail -n +"$1" out.txt | awk '/^ ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  / && $1 > d { d = $1 } END { print d + 0 }'; }
lines_now() { wc -l <out.txt; }
# Waits until a thinking line at least $2 deep comes after line $1.
wait_deeper() {
  local from=$1 depth=$2 i
  for ((i = 0; i < 600; i++)); do
    [ "$(deepest_from "$from")" -ge "$depth" ] && return 0
    sleep 0.05
  done
  return 1
}

# Only the second version's option and feature lines answer "xboard" and "protover 2", also when
# "protover" comes a moment after "xboard".
start_engine
send "xboard\n"
sleep 0.05
send "protover 2\nping 1\n"
wait_for '^pong 1$' || fail "no pong after the handshake"
expect_file out.txt "$features\npong 1\n" "the feature lines of the second version alone"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after quit"

# Pondering: "ping", "hint", "time" and "otim" are answered at once and the ponder search goes on,
# deeper than before; the opponent's move ends it and the engine answers the move.
start_engine
send "xboard\nprotover 2\nnew\nhard\npost\nst 1\ne2e4\n"
if wait_for '^move ' && wait_deeper "$(grep -n '^move ' out.txt | cut -d: -f1)" 6; then
  before=$(lines_now)
  send "ping 7\nhint\ntime 6000\notim 6000\n"
  wait_for '^pong 7$' 5 || fail "no pong while pondering"
  wait_for '^Hint: [a-h][1-8][a-h][1-8]' 5 || fail "no hint while pondering"
  depth=$(deepest_from 1)
  wait_deeper "$before" $((depth + 1)) || fail "the ponder search did not go on after ping and hint"
  expect_no_match out.txt '^Error' "every line known while pondering"
  send "d2d4\n"
  two_moves() { [ "$(grep -c '^move ' out.txt)" -eq 2 ]; }
  wait_until 10 two_moves || fail "no answer to the move after pondering"
else
  fail "no ponder search after the engine's move"; cat out.txt
fi
send "quit\n"
wait_exit

# Analysis: "." and "force" are answered while the running search goes on deeper; a move starts
# a new search of the new position; after "exit" no more thinking lines come.
start_engine
send "xboard\nprotover 2\nnew\npost\nanalyze\n"
if wait_deeper 1 6; then
  send ".\n"
  wait_for '^stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ 20( [a-h][1-8][a-h][1-8])?$' 5 || fail "no status line"
  after=$(grep -n '^stat01' out.txt | cut -d: -f1)
  depth=$(deepest_from 1)
  wait_deeper "$after" $((depth + 1)) || fail "the analysis did not go on after the status line"
  # Nothing restarted: no iteration 1 after the status line.
  tail -n +"$after" out.txt | grep -Eq '^ 1 ' && fail "the status line restarted the analysis"
  # "force" leaves the position as it is, and its analysis goes on too.
  before=$(lines_now)
  send "force\n"
  depth=$(deepest_from 1)
  wait_deeper "$before" $((depth + 1)) || fail "the analysis did not go on after force"
  tail -n +"$before" out.txt | grep -Eq '^ 1 ' && fail "force restarted the analysis"
  send "e2e4\n"
  wait_for '^ 1 +-?[0-9]+ +[0-9]+ +[0-9]+  [a-h][5-8]' 5 || fail "no analysis of the position after 1. e4"
  send "exit\nping 2\n"
  wait_for '^pong 2$' 5 || fail "no pong after exit"
  ended=$(lines_now)
  sleep 1
  [ "$(lines_now)" -eq "$ended" ] || { fail "output after exit"; tail -n 3 out.txt; }
  expect_no_match out.txt '^move ' "no move in analysis mode"
else
  fail "no analysis"; cat out.txt
fi
send "quit\n"
wait_exit

# "?" makes the engine move at once; the "ping" sent with it is answered after the move.
start_engine
send "xboard\nprotover 2\nnew\nforce\ne2e4\ntime 100000000\ngo\n"
if wait_deeper 1 6; then
  send "?\nping 3\n"
  wait_for '^pong 3$' 10 || fail "no pong after ?"
  awk '/^move /{m = NR} /^pong 3$/{p = NR} END{exit !(m && p > m)}' out.txt || { fail "pong before the move"; cat out.txt; }
else
  fail "no search for ?"
fi
send "quit\n"
wait_exit

# The end of input during the engine's search ends the program with status 0.
start_engine
send "xboard\nprotover 2\nnew\nforce\ne2e4\ntime 100000000\ngo\n"
if wait_deeper 1 6; then
  close_input
  wait_exit || fail "no exit at end of input during a search"
  [ "$status" -eq 0 ] || fail "exit status $status at end of input during a search"
else
  fail "no search for the end of input"
  close_input
  wait_exit
fi
expect_file err.txt "" "nothing on standard error"

finish_script
