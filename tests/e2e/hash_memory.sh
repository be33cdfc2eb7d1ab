#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The memory the engine holds follows the Hash setting: a new size gives the old tables' memory
# back, the new tables are in memory by the time "isready" is answered (so a search does not grow
# the process), a new game keeps them, a size set at once is the only one ever held, and a size
# the system cannot give keeps the current one and says so.
engine=${1:?usage: hash_memory.sh ENGINE}
source "$(dirname "$0")/session.bash"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$engine_pid/status"; }
readies=0
answered() { [ "$(grep -c '^readyok' out.txt)" -ge "$readies" ]; }
# Sends the lines and "isready", waits for the answer and sets $rss to the engine's resident kB.
settle() {
  send "$1isready\n"
  readies=$((readies + 1))
  wait_until 60 answered || fail "no readyok after: $1"
  rss=$(rss_kb)
}
# within WHAT VALUE LOW HIGH: LOW <= VALUE < HIGH, in kB.
within() {
  [ "$2" -ge "$3" ] && [ "$2" -lt "$4" ] || fail "$1: $2 kB, not in $3..$4 kB"
}

start_engine
send "uci\n"
wait_for '^uciok' 30 || fail "no uciok"
settle ""; default=$rss
settle "setoption name Hash value 1\n"; one=$rss
settle "setoption name Hash value 16\n"; sixteen=$rss
settle "setoption name Hash value 1024\n"; large=$rss
# Both tables of a size are resident, and the old ones are gone.
within "the default 128 MiB over Hash 1" $((default - one)) 126976 135168
within "Hash 16 over Hash 1" $((sixteen - one)) 14336 20480
within "Hash 1024 over Hash 1" $((large - one)) 1043456 1069056
send "position startpos moves e2e4 e7e5\ngo depth 7\n"
wait_for '^bestmove ' 60 || fail "no bestmove at Hash 1024"
settle ""; searched=$rss
within "a search at Hash 1024 over the tables" $((searched - large)) -4096 8192
settle "ucinewgame\n"; newgame=$rss
within "ucinewgame at Hash 1024" $((newgame - large)) -4096 8192
settle "setoption name Hash value 16\n"; back=$rss
within "Hash 16 again over Hash 16 before" $((back - sixteen)) -4096 8192
send "position startpos\ngo depth 6\n"
wait_for '^bestmove .*' 60 || fail "no bestmove at Hash 16"
send "quit\n"
close_input
wait_exit 30
[ "$status" -eq 0 ] || fail "the session ended with status $status"
expect_no_match out.txt '^info string' "sizes that fit say nothing"
expect_file err.txt "" "nothing on standard error"

# A size set at once is the only one the process ever holds: the tables take their memory when
# the front end first waits for the engine or the first search needs them, not at start-up. The
# peaks (VmHWM) of fresh processes, over that of one at Hash 1, are the tables of the size set.
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$engine_pid/status"; }
peak_after() {
  start_engine
  send "$1"
  wait_for "$2" 60 || fail "no answer to: $1"
  peak=$(hwm_kb)
  send "quit\n"
  close_input
  wait_exit 30
}
peak_after "uci\nsetoption name Hash value 1\nisready\n" '^readyok'; peak_one=$peak
peak_after "uci\nisready\n" '^readyok'
within "the peak at the default size over Hash 1" $((peak - peak_one)) 126976 139264
peak_after "uci\nsetoption name Hash value 16\nposition startpos moves e2e4 e7e5\ngo depth 5\n" '^bestmove '
within "the peak of a UCI search at Hash 16 over Hash 1" $((peak - peak_one)) 14336 24576
fen='r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'
peak_after "xboard\nprotover 2\nnew\nmemory 16\nforce\nsetboard $fen\nsd 5\ngo\n" '^move '
within "the peak of a protocol 2 search at memory 16 (after new) over Hash 1" $((peak - peak_one)) 14336 24576

# A size beyond what the process may map keeps the tables it has; the engine says so and plays
# on. The address-space limit does not suit a sanitizer build, which reserves far more.
if ! ldd "$engine" 2>/dev/null | grep -q libasan; then
  (
    ulimit -v 1048576
    start_engine
    send "uci\nsetoption name Hash value 16\nsetoption name Hash value 2048\nposition startpos\ngo depth 5\n"
    wait_for '^bestmove ' 60 || fail "no bestmove after a Hash that cannot be had"
    send "quit\n"
    close_input
    wait_exit 30
    expect_match out.txt '^info string Hash 2048 asked: no memory for it; two tables of 1048576 entries, 16 MB, stay in use$' \
      "Hash 2048 within 1 GiB of address space"
    exit "$failures"
  ) || failures=$((failures + 1))
fi

finish_script
