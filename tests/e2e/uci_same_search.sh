#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One search behind both dialects: "go depth D" in UCI and "sd D" in xboard search the same tree,
# iteration for iteration and node for node, on single positions and through a game in which the
# engine plays both sides, and a new UCI game repeats the first search exactly.
engine=${1:?usage: uci_same_search.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

# "depth nodes pv" of each iteration, from xboard thinking lines or UCI info lines.
xboard_iterations() {
  awk '/^ ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  / { pv = ""; for (i = 5; i <= NF; i++) pv = pv " " $i; print $1, $4 pv }' "$1"
}
uci_iterations() {
  awk '/^info depth / && / pv / {
         for (i = 1; i <= NF; i++) { if ($i == "depth") d = $(i + 1); if ($i == "nodes") n = $(i + 1); if ($i == "pv") p = i }
         pv = ""; for (i = p + 1; i <= NF; i++) pv = pv " " $i; print d, n pv }' "$1"
}

# Succeeds once the output holds at least n lines that match the pattern.
has_lines() { [ "$(grep -Ec -- "$1" out.txt)" -ge "$2" ]; }

depth=7
positions=(
  'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'
  'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'
  'r2q1rk1/pp2bppp/2n1pn2/3p4/3P1B2/2NBPN2/PP3PPP/R2Q1RK1 b - - 3 10'
  '8/5pk1/6p1/3P4/2K5/8/5PP1/8 w - - 0 40'
  '4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1'
)
# The xboard clock is set beyond reach ("time" in centiseconds): its default five minutes would let
# a slow build (a sanitizer build on a busy machine) stop inside an iteration, where UCI's
# "go depth" has no clock.
clock="time 99999999"
for fen in "${positions[@]}"; do
  start_engine
  send "xboard\nnew\nforce\nsetboard $fen\nsd $depth\n$clock\ngo\n"
  wait_for '^[0-9]+\. \.\.\. ' 60 || fail "xboard: no move for $fen"
  send "quit\n"
  wait_exit
  xboard_iterations out.txt >xboard.txt
  xmove=$(sed -n 's/^[0-9]*\. \.\.\. //p' out.txt)

  start_engine
  send "uci\nposition fen $fen\ngo depth $depth\n"
  wait_for '^bestmove ' 60 || fail "uci: no bestmove for $fen"
  send "quit\n"
  wait_exit
  uci_iterations out.txt >uci.txt
  umove=$(sed -n 's/^bestmove \([^ ]*\).*/\1/p' out.txt)

  [ "$(wc -l <uci.txt)" -eq "$depth" ] || fail "$fen: $(wc -l <uci.txt) UCI iterations, not $depth"
  expect_file uci.txt "$(cat xboard.txt)\n" "$fen: the same iterations in both dialects"
  [ -n "$umove" ] && [ "$umove" = "$xmove" ] || fail "$fen: xboard plays $xmove, UCI $umove"
done

# A game of eight plies, the engine on both sides: xboard is told "go" after every move of its
# own, UCI gets the whole game before every search. The tables, the killer moves and the history
# carry over from one search to the next in both.
plies=8
start_engine
send "xboard\nnew\nsd 5\n$clock\nforce\ngo\n"
for ((n = 1; n <= plies; n++)); do
  wait_until 60 has_lines '^[0-9]+\. \.\.\. ' "$n" || fail "xboard: no move $n"
  [ "$n" -lt "$plies" ] && send "go\n"
done
send "quit\n"
wait_exit
xboard_iterations out.txt >xboard.txt
sed -n 's/^[0-9]*\. \.\.\. //p' out.txt >xboard-moves.txt

start_engine
send "uci\n"
moves=""
for ((n = 1; n <= plies; n++)); do
  send "position startpos moves$moves\ngo depth 5\n"
  wait_until 60 has_lines '^bestmove ' "$n" || fail "uci: no bestmove $n"
  moves="$moves $(grep '^bestmove ' out.txt | tail -n 1 | cut -d' ' -f2)"
done
send "quit\n"
wait_exit
uci_iterations out.txt >uci.txt
expect_file uci.txt "$(cat xboard.txt)\n" "a game of $plies plies: the same iterations in both dialects"
expect_file xboard-moves.txt "$(echo $moves | tr ' ' '\n')\n" "a game of $plies plies: the same moves"

# After "ucinewgame" the engine has forgotten the first search: the second is the same.
fen=${positions[2]}
start_engine
send "uci\nposition fen $fen\ngo depth 6\n"
wait_for '^bestmove ' 60 || fail "ucinewgame: no first bestmove"
send "ucinewgame\nposition fen $fen\ngo depth 6\n"
wait_until 60 has_lines '^bestmove ' 2 || fail "ucinewgame: no second bestmove"
send "quit\n"
wait_exit
uci_iterations out.txt >both.txt
head -n 6 both.txt >first.txt
tail -n 6 both.txt >second.txt
[ "$(wc -l <both.txt)" -eq 12 ] || fail "ucinewgame: $(wc -l <both.txt) iterations, not 12"
expect_file second.txt "$(cat first.txt)\n" "the search after ucinewgame repeats the first"
expect_file err.txt "" "nothing on standard error"

finish_script
