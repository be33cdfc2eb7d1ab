#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The UCI dialect through real pipes: the handshake, a clean exit at "quit" and at the end of
# input (also in the middle of a search), "isready" answered while a search runs on, pondering
# that ignores the clock until "ponderhit", the book in the working directory, and position lines
# as long as the longest game the engine keeps. The waits are hang guards, not speed checks.
engine=${1:?usage: uci_session.sh ENGINE [PERFT BENCH]}
source "$(dirname "$0")/session.bash"

handshake="id name $engine_name"'
id author the Kestrove developers
option name Hash type spin default 128 min 1 max '"$hash_max"'
option name Ponder type check default false
option name OwnBook type check default true
option name Threads type spin default 1 min 1 max 256
option name MultiPV type spin default 1 min 1 max 64
option name Clear Hash type button
option name UCI_AnalyseMode type check default false
option name UCI_LimitStrength type check default false
option name UCI_Elo type spin default 2050 min 800 max 2050
option name Skill Level type spin default 20 min 0 max 20
option name UCI_Chess960 type check default false
option name Move Overhead type spin default 10 min 0 max 5000
uciok\n'

# The first line chooses the dialect, with blanks or a carriage return around "uci".
for first in 'uci\n' 'uci\r\n' 'uci\r' '  uci \t\n'; do
  run_session "${first}isready\nquit\nisready\n"
  expect_file out.txt "${handshake}readyok\n" "first line '$first': handshake, nothing after quit"
  [ "$status" -eq 0 ] || fail "first line '$first': exit status $status"
done
# A carriage return alone ends every line, as a line feed does.
run_session "uci\risready\rposition startpos moves e2e4\rgo depth 1\rquit\risready\r"
expect_match out.txt '^readyok$' "lines that end in a carriage return: isready"
expect_match out.txt '^bestmove [a-h][1-8][a-h][1-8]' "lines that end in a carriage return: go"
expect_no_match out.txt 'UNKNOWN|Error|string' "lines that end in a carriage return"
[ "$(grep -c '^readyok$' out.txt)" -eq 1 ] || fail "lines that end in a carriage return: nothing after quit"
run_session "uci\n"
expect_file out.txt "$handshake" "end of input after the handshake"
[ "$status" -eq 0 ] || fail "exit status $status at end of input"
# A first line of a command only UCI has chooses UCI too (Scid sends its options before "uci"),
# and so does "uci" after lines the engine could not use; a line of the xboard dialect keeps it.
run_session "setoption name Hash value 128\nsetoption name OwnBook value true\nisready\nsetoption name Ponder value false\nuci\nisready\nquit\n"
expect_file out.txt "readyok\n${handshake}readyok\n" "Scid's lines before uci"
run_session "ucinewgame\nxboard\nquit\n"
expect_no_match out.txt '^feature ' "a first line ucinewgame"
run_session "hello\nuci\nquit\n"
expect_file out.txt "UNKNOWN COMMAND: hello\n\n$handshake" "uci after a line the engine could not use"
run_session "new\nuci\nxboard\nquit\n"
expect_match out.txt '^feature ' "a first line other than uci"
expect_no_match out.txt '^uciok' "a first line other than uci"

# Succeeds once the output holds at least n lines that match the pattern.
has_lines() { [ "$(grep -Ec -- "$1" out.txt)" -ge "$2" ]; }

bestmove_re="^bestmove $move_re( ponder $move_re)?\$"

# isready while the search runs: answered at once, and the search goes on.
start_engine
send "uci\nposition startpos\ngo infinite\n"
if wait_for '^info depth 6 '; then
  send "isready\n"
  wait_for '^readyok$' 10 || fail "no readyok during a search"
  grep -q '^bestmove' out.txt && fail "isready stopped the search"
  wait_until 30 has_lines '^info depth' $(( $(grep -c '^info depth' out.txt) + 1 )) ||
    fail "the search did not go on after isready"
  send "stop\n"
  wait_for "$bestmove_re" 10 || fail "no bestmove after stop"
else
  fail "no search output for go infinite"
fi
close_input
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after stop and end of input"

# The end of input in the middle of a search ends the program, with the answer given.
start_engine
send "uci\nposition startpos moves d2d4\ngo infinite\n"
if wait_for '^info depth 5 '; then
  close_input
  wait_exit || fail "no exit at end of input during a search"
  [ "$status" -eq 0 ] || fail "exit status $status at end of input during a search"
  expect_match out.txt "$bestmove_re" "bestmove when the input ended"
else
  fail "no search output before the end of input"
  close_input
  wait_exit
fi

# Pondering: a clock of one second would end an ordinary search in a fifth of it; a ponder
# search runs on until "ponderhit", and then answers on that clock.
start_engine
send "uci\nposition startpos moves e2e4 e7e5\ngo ponder wtime 1000 btime 1000\n"
wait_for '^info depth 5 ' || fail "no ponder search output"
sleep 1.5
grep -q '^bestmove' out.txt && fail "the ponder search answered before ponderhit"
send "ponderhit\n"
wait_for "$bestmove_re" 10 || fail "no bestmove after ponderhit"
# The same with "stop": the answer comes at once, with the move found so far.
send "position startpos moves e2e4 e7e5 g1f3\ngo ponder\n"
wait_for '^info depth 5 .* pv [a-h][1-8]' || fail "no second ponder search"
send "stop\n"
wait_until 10 has_lines '^bestmove' 2 || fail "no bestmove after stop while pondering"
send "quit\n"
wait_exit
[ "$status" -eq 0 ] || fail "exit status $status after pondering"
expect_file err.txt "" "nothing on standard error"

# The book in the working directory. Its move texts that name nothing are reported as info
# strings, never as text a front end could take for something else.
printf '%s\n' '[White "Kestrove"]' '1.e4 e5 2.Nf3 *' '[Black "Kestrove"]' '1.d4 Nf9 2.c4 *' \
  '[Black "Kestrove"]' '1.e4 e5 2.Qh6 *' >kesbook.pgn
run_session "uci\nposition startpos\ngo wtime 10000 btime 10000\nposition startpos moves e2e4 e7e5\ngo depth 3\nsetoption name OwnBook value false\nposition startpos\ngo depth 3\n"
expect_match out.txt '^info string kesbook\.pgn: "Nf9" is no move text; that book line ends there$' "book text that is no move"
expect_match out.txt '^info string kesbook\.pgn: "Qh6" names no legal move; that book line ends there$' "book text that names no legal move"
grep '^bestmove' out.txt >answers.txt
grep '^info string book move' out.txt >book.txt
expect_file book.txt 'info string book move e2e4\ninfo string book move g1f3\n' "book moves"
[ "$(sed -n 1p answers.txt)" = "bestmove e2e4" ] || fail "book: first answer $(sed -n 1p answers.txt)"
[ "$(sed -n 2p answers.txt)" = "bestmove g1f3" ] || fail "book: second answer $(sed -n 2p answers.txt)"
[ "$(grep -c '^info depth 3 ' out.txt)" -eq 1 ] || fail "OwnBook false: the engine searches"
expect_no_match out.txt 'UNKNOWN|Illegal|Error' "book diagnostics"
expect_file err.txt "" "nothing on standard error with a book"
rm kesbook.pgn

# Several lines for analysis, one for a game; searchmoves keeps to its list; Clear Hash and the
# other options are taken without a word, and a value out of range is refused in one info string.
run_session "uci\nsetoption name MultiPV value 3\nsetoption name MultiPV value 65\nsetoption name Clear Hash\nposition startpos\ngo depth 3\ngo depth 3 searchmoves h2h3 a2a3\nucinewgame\nposition startpos moves e2e4\ngo wtime 1000 btime 1000 depth 2\nquit\n"
[ "$(grep -c '^info depth 3 multipv [123] score ' out.txt)" -eq 5 ] || fail "MultiPV 3: three lines of depth 3, then two of the two searchmoves"
[ "$(grep -c '^info string' out.txt)" -eq 1 ] || fail "one info string, for MultiPV 65"
expect_match out.txt '^info string setoption refused: MultiPV takes a number from 1 to 64, not "65"$' "MultiPV 65 refused"
grep '^bestmove' out.txt >answers.txt
sed -n 2p answers.txt | grep -qE '^bestmove (h2h3|a2a3)( |$)' || fail "searchmoves: answer $(sed -n 2p answers.txt)"
[ "$(grep -c '^info depth 2 score ' out.txt)" -eq 1 ] || fail "a game's search reports one line"
expect_file err.txt "" "nothing on standard error with several lines"

# A game of 2449 plies, longer than the 2048 the record keeps for take-backs, fits in one line and
# is played on; a line over 12,544 characters is refused whole and the position stays.
long="position startpos moves$(printf ' g1f3 g8f6 f3g1 f6g8%.0s' $(seq 612)) e2e4"
too_long="$long$(printf ' g1f3 g8f6 f3g1 f6g8%.0s' $(seq 20))"
run_session "uci\n$long\ngo depth 1\n$too_long\ngo depth 1\nquit\n"
expect_match out.txt '^info string position refused: the line is longer than [0-9]+ characters; the position stays as it was$' "a line too long"
[ "$(grep -c "^info string" out.txt)" -eq 1 ] || fail "the longest game is accepted"
# Both answers are Black's, the side to move after 2449 plies.
[ "$(grep -cE '^bestmove [a-h][78][a-h][1-8]' out.txt)" -eq 2 ] || { fail "answers for Black after the long game"; cat out.txt; }
expect_file err.txt "" "nothing on standard error with long lines"

# Noise: random lines of command words, numbers of any size, move texts and raw bytes (zero bytes,
# control characters, overlong lines). The engine must neither crash nor print anything on
# standard error, and must still answer "isready" and exit with status 0. Every "go" carries a
# depth so that each search ends by itself; Hash stays out, since a large value would really be
# allocated.
python3 - <<'PY' >noise.txt
import random
random.seed(11)
words = ["uci", "isready", "setoption", "name", "value", "OwnBook", "Ponder", "true", "ucinewgame", "MultiPV",
         "Clear Hash", "UCI_AnalyseMode",
         "position", "startpos", "fen", "moves", "e2e4", "e7e5", "e1g1", "a7a8q", "0000", "Nf3", "wtime", "btime",
         "winc", "binc", "movestogo", "nodes", "movetime", "mate", "infinite", "ponder", "searchmoves", "stop",
         "ponderhit", "debug", "register", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "b", "KQkq", "-",
         "0", "1", "-1", "2147483648", "-99999999999999999999", "18446744073709551616", "\t", "\r"]
out = []
for _ in range(400):
    line = [random.choice(words) for _ in range(random.randint(0, 12))]
    if random.random() < 0.1:
        line.append(bytes(random.randrange(256) for _ in range(random.randint(1, 60))).decode("latin-1"))
    if random.random() < 0.02:
        line.append("x" * random.randint(12000, 30000))
    text = " ".join(line)
    if random.random() < 0.2:
        text = "go " + text
    # A carriage return ends a line, so each of its pieces that may ask for a search gets a depth.
    pieces = [p + " depth 2" if "go" in p else p for p in text.split("\r")]
    out.append("\r".join(pieces).replace("quit", "q"))
import sys
sys.stdout.buffer.write(("uci\n" + "\n".join(out) + "\nisready\n").encode("latin-1"))
PY
timeout 120 "$engine" <noise.txt >out.txt 2>err.txt
status=$?
[ "$status" -eq 0 ] || fail "noise: exit status $status"
expect_match out.txt '^readyok$' "noise: isready answered at the end"
expect_file err.txt "" "noise: nothing on standard error"

finish_script
