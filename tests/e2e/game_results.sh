#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Force mode records the moves it is sent and announces the end of a game; illegal moves are
# reported on standard error and answered on standard output.
engine=${1:?usage: game_results.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

# name | set-up commands and moves, separated by ';' | expected standard output
games=(
  "fool's mate|f3;e5;g4;Qh4|0-1 {Black mates}"
  "scholar's mate in coordinates|e2e4;e7e5;f1c4;b8c6;d1h5;g8f6;h5f7|1-0 {White mates}"
  "stalemate|e3;a5;Qh5;Ra6;Qxa5;h5;h4;Rah6;Qxc7;f6;Qxd7+;Kf7;Qxb7;Qd3;Qxb8;Qh7;Qxc8;Kg6;Qe6|1/2-1/2 {Stalemate}"
  "threefold repetition|e4;e5;Nf3;Nf6;Ng1;Ng8;Nf3;Nf6;Ng1;Ng8;Nf3|1/2-1/2 {Draw by Repetition}"
  "repetition of the start position|Nc3;Nc6;Nb1;Nb8;Nc3;Nc6;Nb1;Nb8|1/2-1/2 {Draw by Repetition}"
  "fifty moves|setboard 4k3/8/8/8/8/8/8/R3K3 w - - 97 70;Ra2;Kd8;Ra1|1/2-1/2 {Draw by Fifty Move Rule}"
  "bare minor pieces|setboard 4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1;Kxd2|1/2-1/2 {Insufficient material}"
)
for game in "${games[@]}"; do
  IFS='|' read -r name moves result <<<"$game"
  run_session "new\nforce\n${moves//;/\\n}\nquit\n"
  expect_file out.txt "$result\n" "$name: the result and nothing else"
  expect_file err.txt "" "$name: no error"
done

# A draw by repetition of the start position, after an earlier game in the same process.
run_session "new\nforce\ne4\ne5\nNf3\nnew\nforce\nNc3\nNc6\nNb1\nNb8\nNc3\nNc6\nNb1\nNb8\nquit\n"
expect_file out.txt "1/2-1/2 {Draw by Repetition}\n" "repetition of the start position after an earlier game"

# Moves the position does not allow: the error names the line as read (castling rewritten).
run_session "new\nforce\ne2e5\nO-O\nNf3\nNf6\nO-O\ne2e4\nquit\n"
expect_file err.txt "Illegal move: e2e5\n\nIllegal move: Kg1\nIllegal move: Kg1\n" "illegal moves on standard error"
expect_file out.txt "UNKNOWN COMMAND: e2e5\n\nUNKNOWN COMMAND: Kg1\nUNKNOWN COMMAND: Kg1\n" "illegal moves answered"

# Force mode never thinks, even when the side to move is the engine's after "new".
run_session "new\nforce\ne2e4\ne7e5\ng1f3\nquit\n"
expect_file out.txt "" "force mode only records"

# A game that has ended takes further moves.
run_session "new\nforce\nf3\ne5\ng4\nQh4\nKf2\nquit\n"
expect_file out.txt "0-1 {Black mates}\nUNKNOWN COMMAND: Kf2\n\n" "mate announced once"
expect_file err.txt "Illegal move: Kf2\n\n" "the mated side has no move"

finish_script
