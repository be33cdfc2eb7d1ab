#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The feature line, the answers to lines that are no command, the silent commands, a line longer
# than the reader's buffer, and a clean exit on "quit" and at end of input.
engine=${1:?usage: protocol_replies.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

long=$(printf 'z%.0s' $(seq 300))
run_session "xboard\nprotover 1\naccepted setboard\nnew\nrandom\nlevel 40 5 0\npost\nforce\nhard\neasy\nname Opponent\nrating 2000 1900\ncomputer\notim 500\ntime 500\nresult 1-0 {x}\nundo\nwhite\nblack\nping 1\n?\n${long}quit\nquit\nxboard\n"
feature="feature setboard=1 myname=\"$engine_name\" colors=0 done=1\n"
expected="${feature}UNKNOWN COMMAND: white\n\nUNKNOWN COMMAND: black\n\nUNKNOWN COMMAND: ping 1\n\nUNKNOWN COMMAND: ?\n\n"
# A line longer than the reader's buffer is reported once, cut short, whatever its tail holds.
expected+="UNKNOWN COMMAND: $(printf 'z%.0s' $(seq 254))\n"
expect_file out.txt "$expected" "replies up to quit, nothing after it"
expect_file err.txt "" "nothing on standard error"
[ "$status" -eq 0 ] || fail "exit status $status after quit"

# End of input without "quit" ends the program just as well.
run_session "xboard\n"
expect_file out.txt "$feature" "feature line alone"
[ "$status" -eq 0 ] || fail "exit status $status at end of input"

# The feature line is the first thing printed, and only in reply to "xboard" (a "protover" below 2
# keeps the classic dialect).
run_session "protover 1\nxboard\n"
expect_file out.txt "$feature" "protover is silent"

# "xboard" waits a moment for a "protover" line before its feature line; the wait must not spin.
start_engine
# Settled: no processor time used for 0.3 s (a JavaScript engine compiles on for a while).
settled() {
  local before
  before=$(engine_cpu_ticks)
  sleep 0.3
  [ "$(engine_cpu_ticks)" = "$before" ]
}
wait_until 30 settled || fail "the engine did not settle to wait for input"
ticks_before=$(engine_cpu_ticks)
send "xboard\n"
wait_for '^feature ' 10 || fail "no feature line after xboard alone"
sleep 0.3
ticks_after=$(engine_cpu_ticks)
# A spinning wait would use all of its 0.2 s (20 ticks); a blocking one next to none.
[ $((ticks_after - ticks_before)) -lt 10 ] ||
  fail "the wait for protover spins ($((ticks_after - ticks_before)) ticks)"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after the wait for protover"

finish_script
