#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine times its searches on the steady clock: with a wall clock that jumps an hour forward
# at every reading (a preloaded library, $KESTROVE_WALL_CLOCK_JUMP), each dialect still deepens
# for its share of a 20-second clock and reports times within it, instead of taking every search
# for hours long and moving after one ply.
engine=${1:?usage: clock_jump.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

jump=${KESTROVE_WALL_CLOCK_JUMP:-}
if [ -z "$jump" ] || [ ! -f "$jump" ]; then
  fail "the wall-clock library is missing (KESTROVE_WALL_CLOCK_JUMP='$jump'); the build makes it"
  finish_script
fi
# A sanitizer build wants its runtime first among the loaded libraries; the preload comes before.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# The checks need a search that is cut by time, not by depth: 20 seconds allow about 0.6 s here.
depth_floor=4
limit_cs=2000

# Plays one move on the given clock with the jumping wall clock; the search output is in out.txt
# afterwards.
play_move() {
  local what=$1 commands=$2 move_re=$3
  rm -f in.fifo out.txt err.txt
  mkfifo in.fifo
  LD_PRELOAD=$jump "$engine" <in.fifo >out.txt 2>err.txt &
  engine_pid=$!
  exec 3>in.fifo
  send "$commands"
  wait_for "$move_re" 60 || fail "$what: no move"
  # A library that failed to load would leave the engine on the true clock, and the checks moot.
  # The engine that has moved waits for "quit", with its libraries loaded.
  grep -qF "$jump" "/proc/$engine_pid/maps" || fail "$what: the wall-clock library is not loaded"
  send "quit\n"
  close_input
  wait_exit 30 || fail "$what: no exit after quit"
  expect_file err.txt "" "$what: nothing on standard error"
}

for dialect in classic protocol2; do
  if [ "$dialect" = classic ]; then hello='xboard\n'; played='^1\. \.\.\. '; else
    hello='xboard\nprotover 2\n'; played='^move '; fi
  play_move "$dialect" "${hello}post\nlevel 0 1 0\ntime $limit_cs\ngo\n" "$played"
  last=$(grep -E "$thinking_re" out.txt | tail -n 1)
  read -r depth score cs nodes _ <<<"$last"
  [ "${depth:-0}" -ge "$depth_floor" ] || fail "$dialect: the search stopped at depth ${depth:-none}: $last"
  [ "${cs:-$limit_cs}" -lt "$limit_cs" ] || fail "$dialect: the thinking line's time is ${cs:-missing} cs: $last"
  stats=$(grep -E '^kibitz W: ' out.txt)
  stats_cs=$(sed -n 's/.* cs: \([0-9]*\) .*/\1/p' <<<"$stats")
  [ "${stats_cs:-$limit_cs}" -lt "$limit_cs" ] || fail "$dialect: the statistics line's time: $stats"
done

play_move uci "uci\nposition startpos\ngo wtime ${limit_cs}0 btime ${limit_cs}0\n" '^bestmove '
last=$(grep -E '^info depth [0-9]+ ' out.txt | tail -n 1)
depth=$(sed -n 's/^info depth \([0-9]*\) .*/\1/p' <<<"$last")
ms=$(sed -n 's/.* time \([0-9]*\) .*/\1/p' <<<"$last")
[ "${depth:-0}" -ge "$depth_floor" ] || fail "uci: the search stopped at depth ${depth:-none}: $last"
[ "${ms:-${limit_cs}0}" -lt "${limit_cs}0" ] || fail "uci: the info line's time is ${ms:-missing} ms: $last"

finish_script
