#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command lines of the engine, perft and bench: --help and --version answer on standard output
# with status 0; anything they cannot read is refused in one line on standard error with status 2
# and nothing on standard output.
engine=${1:?usage: command_line.sh ENGINE PERFT BENCH}
perft=$(realpath "${2:?usage: command_line.sh ENGINE PERFT BENCH}")
bench=$(realpath "${3:?usage: command_line.sh ENGINE PERFT BENCH}")
source "$(dirname "$0")/session.bash"
name=$(basename "$engine")

# check PROGRAM STATUS OUT ERR ARGS...: runs PROGRAM with ARGS and "quit" as its input. OUT and
# ERR are extended regular expressions that the whole of standard output and of standard error
# must match (both are one line: newlines become "|"); "" asks for no output at all.
check() {
  local program=$1 expected=$2 out_re=$3 err_re=$4
  shift 4
  local what="$(basename "$program") $*"
  printf 'quit\n' | timeout 60 "$program" "$@" >out.txt 2>err.txt
  local got=$? out err
  out=$(tr '\n' '|' <out.txt)
  err=$(tr '\n' '|' <err.txt)
  [ "$got" -eq "$expected" ] || fail "$what: status $got, not $expected"
  if [ -z "$out_re" ]; then [ -z "$out" ] || fail "$what: standard output: $out"; else
    [[ "$out" =~ ^($out_re)$ ]] || fail "$what: standard output: $out"; fi
  if [ -z "$err_re" ]; then [ -z "$err" ] || fail "$what: standard error: $err"; else
    [[ "$err" =~ ^($err_re)$ ]] || fail "$what: standard error: $err"; fi
}

usage="Usage: $name \\[OPTION\\]\\.\\.\\.\\|.*\\|  -h, --help  .*\\|  -v, --version  .*\\|.*"
see="\\(see $name --help\\)\\|"
check "$engine" 0 "$usage" "" --help
check "$engine" 0 "$usage" "" -h
check "$engine" 0 "$usage" "" -sd 3 --help -nonsense
[[ "$engine_name" =~ ^Kestrove\ [0-9]+\.[0-9]+\.[0-9]+\ RV$ ]] || fail "no version in protocol/version.h: $engine_name"
check "$engine" 0 "${engine_name//./\\.}\\|" "" --version
check "$engine" 0 "${engine_name//./\\.}\\|" "" -v
check "$engine" 2 "" "$name: unknown option '-foo' $see" -foo
check "$engine" 2 "" "$name: unknown option '--helpme' $see" --helpme
check "$engine" 2 "" "$name: unknown option '-sdx' $see" -sdx 3
check "$engine" 2 "" "$name: -sd needs a depth in plies, a whole number, not 'abc' $see" -sd abc
# A start position the engine cannot play (no kings, the side not to move in check, a pawn on
# the last rank, not FEN at all), as one argument or as fields.
for fen in garbage '8/8/8/8/8/8/8/8 w - - 0 1' '4k3/4R3/8/8/8/8/8/4K3 w - - 0 1' 'P3k3/8/8/8/8/8/8/4K3 w - - 0 1'; do
  check "$engine" 2 "" "$name: -sd needs a position in FEN that the engine can play, not '$fen' $see" -sd 2 "$fen"
done
check "$engine" 2 "" "$name: -sd needs a position in FEN that the engine can play, not 'k7 w - - 0 1' $see" -sd 2 k7 w - - 0 1
# One line only: an option the engine cannot read is reported before the position.
check "$engine" 2 "" "$name: unknown option '--frobnicate' $see" -sd 2 garbage --frobnicate
check "$engine" 2 "" "$name: --hash needs a size in MiB from 1 to $hash_max, not 'x' $see" --hash x
check "$engine" 2 "" "$name: --hash needs a size in MiB from 1 to $hash_max, not '0' $see" --hash=0
check "$engine" 2 "" "$name: --hash needs a size in MiB from 1 to $hash_max, not '$((hash_max + 1))' $see" --hash $((hash_max + 1))
check "$engine" 2 "" "$name: --hash needs a size in MiB $see" --hash
check "$engine" 2 "" "$name: --book needs a file $see" --book
check "$engine" 2 "" "$name: unexpected argument 'xboard' $see" xboard
check "$engine" 2 "" "$name: cannot read the book $work/none\\.pgn\\|" --book "$work/none.pgn"
# Options it reads start it as usual: it waits for commands and ends at "quit".
check "$engine" 0 "" "" --hash 64
check "$engine" 0 "" "" --hash 1
check "$engine" 0 "" "" -sd 4 '8/8/8/8/8/8/8/K6k w - - 0 1'
check "$engine" 0 "" "" -sd

check "$perft" 0 "Usage: perft \\[--divide\\] \\[--chess960\\] DEPTH \\[FEN fields\\.\\.\\.\\]\\|.*" "" --help
check "$perft" 0 "Usage: perft .*" "" -h
check "$perft" 2 "" "perft: the depth is missing \\(see perft --help\\)\\|"
check "$perft" 2 "" "perft: the depth is missing \\(see perft --help\\)\\|" --divide
check "$perft" 2 "" "perft: unknown option '--frobnicate' \\(see perft --help\\)\\|" --frobnicate 3
check "$perft" 2 "" "perft: the depth must be a whole number from 1 to 63, not 'x'\\|" x
check "$perft" 2 "" "perft: the depth must be a whole number from 1 to 63, not '3x'\\|" 3x
check "$perft" 2 "" "perft: the depth must be a whole number from 1 to 63, not '64'\\|" 64
check "$perft" 2 "" "perft: the depth must be a whole number from 1 to 63, not '0'\\|" --divide 0
start="FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\\|"
check "$perft" 0 "${start}Nodes: 400\\|Time: .*" "" 2
check "$perft" 0 "${start}(([a-h][1-8]){2} 1\\|){20}Nodes: 20\\|.*" "" --divide 1
check "$perft" 0 "FEN: 4k3/8/8/8/8/8/8/R3K2R w - - 0 1\\|Nodes: 24\\|.*" "" 1 4k3/8/8/8/8/8/8/R3K2R w - - 0 1
# Chess960: Shredder-FEN read, X-FEN written, castling as the king taking its rook.
check "$perft" 0 "FEN: 4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1\\|(.*\\|)?e1c1 1\\|.*Nodes: 23\\|.*" "" \
  --chess960 --divide 1 4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1

# The usage alone, four lines: the bench itself does not run.
check "$bench" 0 "Usage: bench \\[--hash MB\\]\\|([^|]*\\|){3}" "" --help
check "$bench" 0 "Usage: bench \\[--hash MB\\]\\|([^|]*\\|){3}" "" -h
check "$bench" 2 "" "bench: unexpected argument '5' \\(see bench --help\\)\\|" 5
check "$bench" 2 "" "bench: --hash needs a size in MiB from 1 to $hash_max, not 'x'\\|" --hash x
check "$bench" 2 "" "bench: --hash needs a size in MiB from 1 to $hash_max, not '0'\\|" --hash=0
check "$bench" 2 "" "bench: --hash needs a size in MiB from 1 to $hash_max, not ''\\|" --hash

# "bench" stands alone, and runs the bench program's positions: the first line of each (the first
# position's depth, nodes, score and move; its time aside) is the same. Each stops at its next
# line, so only the first search runs.
check "$engine" 2 "" "$name: bench takes no other argument $see" bench 5
check "$engine" 2 "" "$name: bench takes no other argument $see" --hash 64 bench
first_line() { timeout 120 "$@" | head -n 1 | sed -E 's/  ms +[0-9]+  /  /'; }
first_line "$engine" bench >engine-bench.txt &
first_line "$bench" >tool-bench.txt
wait
grep -Eq '^ 1  depth +[0-9]+  nodes +[0-9]+  score ' tool-bench.txt || fail "bench: first line $(cat tool-bench.txt)"
cmp -s engine-bench.txt tool-bench.txt || fail "$name bench: first line '$(cat engine-bench.txt)', not '$(cat tool-bench.txt)'"

# --hash sizes the two tables together, in powers of two from 1 MiB: the memory the engine holds
# once it is ready follows the size (see also hash_memory.sh).
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$engine_pid/status"; }
sizes=()
for hash in 1 16 256; do
  start_engine --hash "$hash"
  send "uci\nisready\n"
  wait_for '^readyok' 30 || fail "--hash $hash: no readyok"
  sizes+=("$(rss_kb)")
  send "quit\n"
  close_input
  wait_exit 30
  expect_file err.txt "" "--hash $hash: nothing on standard error"
done
grow16=$((sizes[1] - sizes[0]))
grow256=$((sizes[2] - sizes[0]))
[ "$grow16" -ge 14336 ] && [ "$grow16" -lt 20480 ] || fail "--hash 16 holds 15 MiB more than --hash 1: it holds $grow16 kB more"
[ "$grow256" -ge 256000 ] && [ "$grow256" -lt 270336 ] || fail "--hash 256 holds 255 MiB more than --hash 1: it holds $grow256 kB more"
# Tables that cannot be had keep their size, and the engine says so. The address-space limit
# does not suit a sanitizer build, which reserves far more.
if ! ldd "$engine" 2>/dev/null | grep -q libasan; then
  (ulimit -v 1048576 && printf 'quit\n' | "$engine" --hash 2048 >out.txt 2>err.txt)
  expect_file err.txt "$name: no memory for 2048 MiB of tables; they keep 128 MiB\n" "--hash without the memory"
fi

# --version names the engine as its feature line does.
run_session "xboard\nquit\n"
myname=$(sed -n 's/.* myname="\([^"]*\)".*/\1/p' out.txt)
[ "$("$engine" --version)" = "$myname" ] || fail "--version is not the feature line's name '$myname'"

finish_script
