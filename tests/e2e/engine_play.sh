#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "go" makes the engine play; its thinking, move and statistics lines; "sd", "nopost" and the
# "-sd" option.
engine=${1:?usage: engine_play.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

# Checks out.txt: thinking lines for iterations 1 to depth in order, then the move line with the
# given move number, an empty line and the statistics line. Prints the move.
check_search_output() {
  local what=$1 depth=$2 number=$3
  awk -v depth="$depth" -v number="$number" -v think="$thinking_re" -v stats="$stats_re" -v mv="$move_re" '
    NR <= depth {
      if ($0 !~ think || $1 != NR) { print "line " NR " is no thinking line of iteration " NR ": " $0; bad = 1 }
      pv = $5
      next
    }
    NR == depth + 1 {
      if ($0 !~ ("^" number "\\. \\.\\.\\. " mv "$")) { print "no move line: " $0; bad = 1 }
      if ($3 != pv) { print "the move " $3 " is not the first move of the last line, " pv; bad = 1 }
      played = $3
      next
    }
    NR == depth + 2 { if ($0 != "") { print "no empty line before the statistics: " $0; bad = 1 } next }
    NR == depth + 3 { if ($0 !~ stats) { print "no statistics line: " $0; bad = 1 } next }
    { extra = extra $0 "\n" }
    END {
      if (NR < depth + 3) { print "output ends after " NR " lines"; bad = 1 }
      if (bad) exit 1
      printf "%s\n%s", played, extra
    }' out.txt >check.txt || { fail "$what"; cat check.txt; echo "--- output"; cat out.txt; return 1; }
}

# The engine answers 1. e4 as Black, thinking to the depth "sd" gives.
run_session "new\nforce\ne2e4\nsd 3\ngo\nquit\n"
if check_search_output "reply to 1. e4" 3 1; then
  reply=$(head -1 check.txt)
  [ "$(tail -n +2 check.txt)" = "" ] || fail "reply to 1. e4: more output than expected"
  # The move it played is legal in the game: force mode takes it without complaint.
  run_session "new\nforce\ne2e4\n$reply\nquit\n"
  expect_file err.txt "" "the engine's move $reply is legal"
fi
expect_file err.txt "" "no error while thinking"

# "sd" without a number, or with no number after it, keeps the depth.
run_session "new\nforce\ne2e4\nsd 2\nsd\nsd x\ngo\nquit\n"
check_search_output "sd without a number" 2 1

# "go" in the start position makes the engine White, and it stays White.
run_session "new\nsd 2\ngo\ne7e5\nquit\n"
if check_search_output "engine as White" 2 1; then
  tail -n +2 check.txt >rest.txt
  cp rest.txt out.txt
  check_search_output "engine as White, second move" 2 2
fi

# With "nopost" only the move line is printed.
run_session "new\nforce\ne2e4\nsd 2\nnopost\ngo\nquit\n"
expect_match out.txt "^1\\. \\.\\.\\. $move_re\$" "nopost move line"
[ "$(wc -l <out.txt)" -eq 1 ] || { fail "nopost prints only the move line"; cat out.txt; }

# A mate in one ends the deepening at once and the game with the result line.
run_session "force\nsetboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1\ngo\nquit\n"
if check_search_output "mate in one" 1 1; then
  [ "$(head -1 check.txt)" = d1d8 ] || fail "mate in one: played $(head -1 check.txt)"
  [ "$(tail -n +2 check.txt)" = "1-0 {White mates}" ] || { fail "mate in one: result line"; cat check.txt; }
  expect_match out.txt '^kibitz W: 31999 ' "mate score in the statistics"
fi

# "-sd depth position": the position is set up, the engine waits in force mode and thinks to that
# depth on "go".
fen='r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'
run_session "e2e4\nquit\n" -sd 3 "$fen"
expect_file out.txt "UNKNOWN COMMAND: e2e4\n\n" "-sd position is set up (e2e4 is not possible there)"
run_session "f1b5\nquit\n" -sd 3 "$fen"
expect_file out.txt "" "-sd waits in force mode"
run_session "go\nquit\n" -sd 3 "$fen"
check_search_output "-sd 3 with a position" 3 3

finish_script
