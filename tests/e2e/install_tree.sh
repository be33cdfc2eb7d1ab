#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed tree: "cmake --install" into a scratch prefix puts every file in its place, and the
# installed engine, started from a directory without a book, plays from the installed book, also
# after the tree has been moved and through a symbolic link. The choice among a given book, the
# working directory's and the installed one, and the re-reading at "new".
# Arguments: <engine path> <perft path> <bench path>; the build folder is the engine's.
engine=${1:?usage: install_tree.sh ENGINE PERFT BENCH}
build=$(dirname "$(realpath "$engine")")
program=$(basename "$engine")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.bash"

if ! cmake --install "$build" --prefix "$work/prefix" >install.txt 2>&1; then
  fail "cmake --install"
  cat install.txt
  finish_script
fi

# Every file in its place; the manual page is compressed where the build found gzip.
man_page=share/man/man6/$program.6.gz
[ -f "$work/prefix/$man_page" ] || man_page=share/man/man6/$program.6
changelog=share/doc/kestrove/changelog.gz
[ -f "$work/prefix/$changelog" ] || changelog=share/doc/kestrove/changelog
for file in "games/$program" libexec/kestrove/perft libexec/kestrove/bench share/kestrove/kesbook.pgn \
    "share/games/plugins/xboard/$program.eng" "$man_page" share/doc/kestrove/README.md \
    share/doc/kestrove/front-ends.md share/doc/kestrove/protocol.md share/doc/kestrove/building.md \
    share/doc/kestrove/copyright "$changelog"; do
  [ -s "$work/prefix/$file" ] || fail "installed $file"
done
for file in "games/$program" libexec/kestrove/perft libexec/kestrove/bench; do
  [ -x "$work/prefix/$file" ] || fail "$file is executable"
done
# xboard's engine-plugin file: its fixed header line, the command, the variant.
expect_file "$work/prefix/share/games/plugins/xboard/$program.eng" "plugin spec 0.0\n$program\nchess\n" \
  "the plugin file names the program as xboard starts it"
cmp -s "$work/prefix/share/kestrove/kesbook.pgn" "$here/../../kesbook.pgn" || fail "the installed book is the shipped one"
# The manual page's FILES are the package's paths below /usr: each is installed below the prefix.
if command -v man >/dev/null; then
  MANWIDTH=200 man -l "$work/prefix/$man_page" 2>/dev/null | sed -n '/^FILES$/,/^EXIT STATUS$/p' |
    grep -oE '/usr/[^ ,]+' >files.txt
  [ "$(wc -l <files.txt)" -ge 6 ] || { fail "the manual page lists the installed files"; cat files.txt; }
  while read -r file; do
    [ -e "$work/prefix/${file#/usr/}" ] || fail "the manual page lists $file, which is not installed"
  done <files.txt
else
  man_missing=1
fi
"$work/prefix/libexec/kestrove/perft" 3 >perft.txt 2>&1
expect_match perft.txt '^Nodes: 8902$' "the installed perft runs"

# Checks that out.txt holds a book move (the statistics line of a move that searched nothing),
# as many times as given, and that standard error names the book, or is empty for "". Messages
# start with the name the engine was started by.
expect_book_moves() {
  local what=$1 count=$2 book=$3
  local moves
  moves=$(grep -c '^kibitz W: 0 Nodes: 0 QNodes: 0 ' out.txt)
  [ "$moves" -eq "$count" ] || { fail "$what: $moves book moves, not $count"; cat out.txt; }
  if [ -z "$book" ]; then
    expect_file err.txt "" "$what: nothing on standard error"
  else
    expect_file err.txt "$(basename "$engine"): book $book\n" "$what: standard error names the book"
  fi
}

mkdir elsewhere
cd elsewhere || exit 1
engine=$work/prefix/games/$program
installed=$work/prefix/share/kestrove/kesbook.pgn

# As White it opens from the book, and after "new" again: "new" reads the chosen book again.
run_session "new\ngo\nnew\ngo\nquit\n"
expect_book_moves "installed engine as White, twice" 2 "$installed"
grep -Eq "^1\\. \\.\\.\\. ($move_re)\$" out.txt || { fail "a move line for White's first move"; cat out.txt; }
# As Black it answers 1. e4 from the book.
run_session "new\ne2e4\nquit\n"
expect_book_moves "installed engine as Black" 1 "$installed"

# Moved as a whole, it still finds its book; and through a link from anywhere else.
mv "$work/prefix" "$work/moved"
engine=$work/moved/games/$program
run_session "new\ngo\nquit\n"
expect_book_moves "moved tree" 1 "$work/moved/share/kestrove/kesbook.pgn"
mkdir "$work/bin"
ln -s "$work/moved/games/$program" "$work/bin/engine"
engine=$work/bin/engine
run_session "new\ngo\nquit\n"
expect_book_moves "through a symbolic link" 1 "$work/moved/share/kestrove/kesbook.pgn"
engine=$work/moved/games/$program

# One-game books show which book was read: the working directory's beats the installed one, and
# one given with --book beats both.
printf '[White "Kestrove"]\n1.a3 *\n' >kesbook.pgn
printf '[White "Kestrove"]\n1.h3 *\n' >"$work/given.pgn"
run_session "new\ngo\nquit\n"
expect_book_moves "book in the working directory" 1 ""
expect_match out.txt '^1\. \.\.\. a2a3$' "the working directory's book move"
run_session "new\ngo\nnew\ngo\nquit\n" --book "$work/given.pgn"
expect_book_moves "book given with --book" 2 "$work/given.pgn"
[ "$(grep -c '^1\. \.\.\. h2h3$' out.txt)" -eq 2 ] || { fail "the given book's move, twice"; cat out.txt; }
run_session "quit\n" --book "$work/missing.pgn"
[ "$status" -eq 2 ] || fail "a missing --book file: status $status, not 2"
expect_file out.txt "" "a missing --book file: nothing on standard output"
expect_file err.txt "$program: cannot read the book $work/missing.pgn\n" "a missing --book file: one line on standard error"
rm kesbook.pgn

# Without any book the same engine searches.
rm "$work/moved/share/kestrove/kesbook.pgn"
run_session "new\nsd 1\ngo\nquit\n"
expect_book_moves "no book anywhere" 0 ""
expect_match out.txt '^kibitz W: -?[0-9]+ Nodes: [1-9]' "no book anywhere: the first move is searched"

# Without man the manual page's list of files went unchecked: the test did not run whole.
if [ "$failures" -eq 0 ] && [ -n "${man_missing:-}" ]; then
  echo "install_tree: skipped: the other checks passed, but the manual page's files need man"
  exit 77
fi
finish_script
