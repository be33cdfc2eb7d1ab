#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The classic dialect and the second protocol version play the same sessions the same way: the
# same searches to the same depths with the same node counts, the same moves and results, only
# written in each dialect's form (xboard/transcript.py compares them).
engine=${1:?usage: dialects_agree.sh ENGINE [PERFT BENCH]}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.bash"

fen_italian='r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'
# name | command-line arguments | commands separated by ';' | a book game for the engine as White
cases=(
  "reply to 1. e4||new;force;e2e4;sd 5;go|"
  "the engine as White, two moves||new;sd 4;go;e7e5|"
  "-sd with a position|-sd 4 $fen_italian|go|"
  "mate in one||force;setboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1;go|"
  "mate in two||force;setboard k7/8/2K5/8/8/8/8/7R w - - 0 1;sd 5;go|"
  "mated in one||force;setboard 7k/8/6K1/8/8/8/8/R7 b - - 0 1;sd 4;go|"
  "ponder after the engine's move||new;sd 4;e2e4;hard|"
  "book moves, then out of the book||new;sd 3;go;e7e5;d7d6|1.e4 e5 2.Nf3 *"
  "without thinking output||new;force;e2e4;sd 3;nopost;go|"
  "take back two moves and play on||new;sd 3;e2e4;remove;d2d4|"
  "take back one move in force mode||new;sd 3;e2e4;force;undo;undo;go|"
  "a game that ends in mate||new;force;f3;e5;g4;Qh4|"
  "a game the engine ends in mate||force;setboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1;sd 2;go|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name args commands bookline <<<"$entry"
  rm -f kesbook.pgn
  [ -n "$bookline" ] && printf '[White "Kestrove"]\n%s\n' "$bookline" >kesbook.pgn
  read -r -a argv <<<"$args"
  # The FEN of "-sd" is one argument.
  if [ "${argv[0]:-}" = -sd ]; then argv=(-sd "${argv[1]}" "${args#-sd ${argv[1]} }"); fi
  input="${commands//;/\\n}\nquit\n"
  run_session "xboard\n$input" "${argv[@]}"
  cp out.txt classic.txt
  expect_file err.txt "" "$name: nothing on standard error (classic)"
  run_session "xboard\nprotover 2\n$input" "${argv[@]}"
  cp out.txt protocol2.txt
  expect_file err.txt "" "$name: nothing on standard error (protocol 2)"
  echo "$name:"
  if ! python3 "$here/xboard/transcript.py" classic.txt protocol2.txt; then
    fail "$name: the dialects disagree"
    echo "--- classic"; cat classic.txt; echo "--- protocol 2"; cat protocol2.txt
  fi
done

finish_script
