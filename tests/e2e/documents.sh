#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The documents against the engine and the tree they describe: their links lead somewhere; every
# option line the engine sends is shown in doc/protocol.md and named in the manual page's
# PROTOCOLS; the README's UCI session is searched, not answered by the book, as the README says,
# while the move it names as a book position is; and the README's apt-get line is the list of
# packages .ci/run installs for the test command.
# Arguments: <engine path> <perft path> <bench path>; the manual page lies in the engine's build
# folder.
engine=${1:?usage: documents.sh ENGINE PERFT BENCH}
page=$(dirname "$(realpath "$engine")")/$(basename "$engine").6
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$here/session.bash"

python3 "$here/doc_links.py" "$top/README.md" "$top/CONTRIBUTING.md" "$top"/doc/*.md || fail "a link in the documents leads nowhere"

# The PROTOCOLS section of the manual page, each paragraph on one line.
if command -v man >/dev/null; then
  MANWIDTH=2000 man -l "$page" 2>/dev/null | sed -n '/^PROTOCOLS$/,/^PLAYING STRENGTH$/p' >protocols.txt
  [ -s protocols.txt ] || fail "no PROTOCOLS section in $page"
else
  fail "man is needed to read the manual page"
fi
# A dialect's paragraph: the line after its name, or the name's own line when the name is short
# enough to stand beside its paragraph.
dialect_paragraph() { sed -nE "/^ *$1 +[^ ]/p; /^ *$1\$/{n;p}" protocols.txt; }
man_protocol2=$(dialect_paragraph 'xboard protocol 2')
man_uci=$(dialect_paragraph UCI)

# Protocol 2: each "feature option" line, as the engine sends it, is in doc/protocol.md, and the
# manual page names the option.
run_session "xboard\nprotover 2\nquit\n"
grep '^feature option=' out.txt >feature-options.txt
[ -s feature-options.txt ] || fail "the engine sent no feature option line"
while read -r line; do
  grep -qxF "    $line" "$top/doc/protocol.md" || fail "doc/protocol.md does not show: $line"
  option=$(sed -E 's/^feature option="(.*) -[a-z]+( .*)?"$/\1/' <<<"$line")
  [[ "$man_protocol2" == *"$option"* ]] || fail "the manual page's protocol 2 options leave out $option"
done <feature-options.txt

# UCI: each option has its row in doc/protocol.md's table, with its type, its default and its
# range (the row may name the range of other builds beside this one's), and the manual page names
# it.
run_session "uci\nquit\n"
grep '^option name ' out.txt >uci-options.txt
[ -s uci-options.txt ] || fail "the engine sent no option line"
while read -r line; do
  option=$(sed -E 's/^option name (.*) type .*/\1/' <<<"$line")
  type=$(sed -E 's/.* type ([a-z]+).*/\1/' <<<"$line")
  start="| \`$option\` | $type |"
  if [[ "$line" == *" default "* ]]; then start="$start $(sed -E 's/.* default ([^ ]+).*/\1/' <<<"$line") |"; fi
  row=$(grep -F "$start" "$top/doc/protocol.md")
  if [ -z "$row" ]; then
    fail "doc/protocol.md's UCI options have no row $start"
  elif [[ "$line" == *" min "* ]]; then
    read -r min max <<<"$(sed -E 's/.* min ([0-9]+) max ([0-9]+).*/\1 \2/' <<<"$line")"
    [[ "$row" == *"| $min to "* && "$row" == *"$max"* ]] || fail "doc/protocol.md's row of $option does not give $min to $max: $row"
  fi
  [[ "$man_uci" == *"$option"* ]] || fail "the manual page's UCI options leave out $option"
done <uci-options.txt

# The README's UCI session, with the book the source tree holds.
awk '/^    uci$/ { inside = 1; next } inside && /^    [^ ]/ { print substr($0, 5) } inside && /^[^ ]/ { exit }' \
  "$top/README.md" >readme-uci.txt
position=$(grep -m1 '^position ' readme-uci.txt)
go=$(grep -m1 '^go ' readme-uci.txt)
if [ -z "$position" ] || [ -z "$go" ]; then
  fail "the README shows no UCI session with a position and a go"
else
  start_engine --book "$top/kesbook.pgn"
  send "uci\n$position\n$go\n"
  wait_for '^bestmove ' 120 || fail "the README's UCI session: no bestmove"
  send "quit\n"
  close_input
  wait_exit 30
  expect_no_match out.txt '^info string book move' "the README's UCI session ($position) is answered by the book"
  depth=$(sed -nE 's/^go depth ([0-9]+)$/\1/p' <<<"$go")
  [ -z "$depth" ] || expect_match out.txt "^info depth $depth .* pv " "the README's UCI session searches to depth $depth"
  # The position the README names as one the book answers.
  book_position=$(grep -oE 'after `position [^`]+` it would answer at once from' "$top/README.md" | sed -E 's/after `([^`]+)`.*/\1/')
  if [ -z "$book_position" ]; then
    fail "the README names no position the book answers"
  else
    run_session "uci\n$book_position\ngo depth 6\nquit\n" --book "$top/kesbook.pgn"
    expect_match out.txt '^info string book move ' "the README's book position ($book_position) is answered by the book"
  fi
fi

# The README's apt-get line is .ci/run's list of what the test command needs.
readme=$(grep -m1 -E '^ +sudo apt-get install ' "$top/README.md" | sed -E 's/^ +sudo apt-get install //' | tr ' ' '\n' | sort)
ci=$(sed -n '/^test_packages=(/,/)/p' "$top/.ci/run" | tr -d '()' | sed 's/test_packages=//' | tr -s ' \n' '\n' | grep . | sort)
[ -n "$readme" ] || fail "the README has no apt-get install line"
[ -n "$ci" ] || fail ".ci/run has no test_packages list"
[ "$readme" = "$ci" ] || fail "the README's apt-get line and .ci/run's test_packages differ: $(diff <(echo "$readme") <(echo "$ci") | grep '^[<>]' | tr '\n' ' ')"

finish_script
