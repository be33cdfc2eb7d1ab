#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, checked without changing the machine: cpack makes it from the engine's build
# folder, dpkg-deb reads its fields and its file list and unpacks it into a scratch folder, and the
# unpacked engine runs from another folder: it finds the unpacked book beside itself, its manual
# page renders, and xboard plays a short game with the engine started by nothing but its plugin
# file's command (the engine's first move comes from the packaged book). The package carries its
# copyright file in Debian's machine-readable form and a changelog whose newest entry is the
# package's version, and lintian finds no error and no warning in it (without lintian that check
# is skipped, and the test reports itself skipped once the others have passed).
#
# Installing it system-wide with dpkg -i and removing it with dpkg -r is checked only when asked
# for with KESTROVE_TEST_SYSTEM_INSTALL=1 (CI sets it), as root, and never over a copy of the
# package that was installed before: that part is then skipped, and the test reports itself
# skipped once the other checks have passed.
# Arguments: <engine path> <perft path> <bench path>; the build folder is the engine's.
set -u
engine=${1:?usage: debian_package.sh ENGINE PERFT BENCH}
build=$(dirname "$(realpath "$engine")")
name=$(basename "$engine")
here=$(cd "$(dirname "$0")" && pwd)
package=kestrove
system_install=${KESTROVE_TEST_SYSTEM_INSTALL:-0}

find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true
}
missing=()
for tool in cpack dpkg-deb man python3; do
  [ -n "$(find_tool "$tool")" ] || missing+=("$tool")
done
if [ "$system_install" = 1 ]; then
  for tool in dpkg dpkg-query flock; do
    [ -n "$(find_tool "$tool")" ] || missing+=("$tool")
  done
fi
xboard=$(find_tool xboard)
xvfb=$(find_tool xvfb-run)
opponent=$(find_tool hoichess)
opponent=${opponent:+$opponent -x}
[ -n "$opponent" ] || opponent=$(find_tool sjeng)
[ -n "$xboard" ] || missing+=(xboard)
[ -n "$xvfb" ] || missing+=(xvfb-run)
[ -n "$opponent" ] || missing+=("hoichess or sjeng")
if [ "${#missing[@]}" -gt 0 ]; then
  echo "debian_package: skipped: needs ${missing[*]}"
  exit 77
fi

work=$(mktemp -d /tmp/kestrove-deb.XXXXXX)
failures=0
installed_here=0
skipped=
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cleanup() {
  if [ "$installed_here" -eq 1 ] && dpkg-query -W "$package" >/dev/null 2>&1; then
    dpkg -r "$package" >/dev/null 2>&1
  fi
  if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "debian_package: files kept in $work"; fi
}
trap cleanup EXIT
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  if [ -n "$skipped" ]; then
    echo "debian_package: skipped: $skipped (every other check passed)"
    exit 77
  fi
  echo "all checks passed"
  exit 0
}

if ! (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake") >"$work/cpack.txt" 2>&1; then
  fail "cpack -G DEB"
  cat "$work/cpack.txt"
  finish
fi
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack made no .deb"; cat "$work/cpack.txt"; finish; }
echo "debian_package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Section Depends
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "the package is called $(dpkg-deb -f "$deb" Package)"

# The files the package holds, each with the owner and the mode Debian expects.
files=("usr/games/$name" usr/libexec/kestrove/perft usr/libexec/kestrove/bench
  usr/share/kestrove/kesbook.pgn "usr/share/games/plugins/xboard/$name.eng"
  "usr/share/man/man6/$name.6.gz" usr/share/doc/kestrove/README.md usr/share/doc/kestrove/doc/protocol.md
  usr/share/doc/kestrove/copyright usr/share/doc/kestrove/changelog.gz)
dpkg-deb -c "$deb" >"$work/contents.txt"
for file in "${files[@]}"; do
  line=$(grep -E " \./$file\$" "$work/contents.txt")
  [ -n "$line" ] || { fail "the package does not hold /$file"; continue; }
  case $file in
    usr/games/* | usr/libexec/*) mode=-rwxr-xr-x ;;
    *) mode=-rw-r--r-- ;;
  esac
  [[ "$line" == "$mode root/root "* ]] || fail "/$file: $line, not $mode root/root"
done

# Unpacked into a scratch folder, the engine runs from another folder and finds the unpacked book
# beside it: the package depends on nothing outside itself to play from its book.
root=$work/root
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; finish; }
for file in "${files[@]}"; do
  [ -s "$root/$file" ] || fail "/$file is empty or missing after unpacking"
done

# The copyright file in the machine-readable format, the whole tree under the licence of COPYING;
# the changelog's newest entry is this version.
doc=$root/usr/share/doc/kestrove
[ "$(head -1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format: $(head -1 "$doc/copyright")"
grep -qx 'Files: \*' "$doc/copyright" && grep -qx 'License: GPL-3+' "$doc/copyright" ||
  fail "the copyright file does not put every file under GPL-3+"
grep -q 'Version 3, 29 June 2007' "$here/../../COPYING" || fail "COPYING is not the GPL version 3"
zcat "$doc/changelog.gz" >"$work/changelog"
[ "$(head -1 "$work/changelog")" = "kestrove ($version) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is not $version: $(head -1 "$work/changelog")"

# lintian: no error and no warning (its informational notes are allowed).
if [ -n "$(find_tool lintian)" ]; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || { fail "lintian"; cat "$work/lintian.txt"; }
  grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian has errors or warnings"
else
  skipped="lintian, which is not installed"
fi

mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
unpacked=$root/usr/games/$name
[ "$("$unpacked" --version)" = "Kestrove $version RV" ] || fail "$name --version: $("$unpacked" --version), package version $version"
printf 'new\ngo\nquit\n' | timeout 60 "$unpacked" >out.txt 2>err.txt
grep -q '^kibitz W: 0 Nodes: 0 QNodes: 0 ' out.txt || { fail "the unpacked engine's first move is no book move"; cat out.txt; }
[ "$(cat err.txt)" = "$name: book $root/usr/share/kestrove/kesbook.pgn" ] || fail "the unpacked engine's book: $(cat err.txt)"
cmp -s "$root/usr/share/kestrove/kesbook.pgn" "$here/../../kesbook.pgn" || fail "the packaged book is not the shipped one"
MANWIDTH=80 man -l "$root/usr/share/man/man6/$name.6.gz" >man.txt 2>&1
grep -q "^NAME" man.txt || { fail "the packaged manual page does not render"; head man.txt; }

# xboard starts the engine by the plugin file's command, from a directory without a book; the
# unpacked programs come first on the PATH.
plugin=$root/usr/share/games/plugins/xboard/$name.eng
command=$(sed -n 2p "$plugin")
# The first line is the header xboard reads in every engine-plugin file (the other engines' files
# carry the same one).
[ "$(sed -n 1p "$plugin")" = "plugin spec 0.0" ] || fail "the plugin file's first line"
[ -n "$command" ] || { fail "the plugin file names no command"; finish; }
mkdir -p "$work/engine" "$work/opponent"
export xboard
echo "debian_package: xboard game, \"$command\" as White against $opponent"
found=$(PATH="$root/usr/games:$PATH" command -v "$command")
[ "$found" = "$unpacked" ] || fail "the plugin's command $command is $found, not the unpacked $unpacked"
PATH="$root/usr/games:$PATH" timeout -k 10 300 "$xvfb" -a bash -c "$(cat "$here/xboard/play_game.bash")"'
  xboard_game "$@"' play "$work" game white "$command" "$work/engine" "$opponent" "$work/opponent" \
  -tc 5 -searchDepth 3 -adjudicateDrawMoves 100
if ! python3 "$here/xboard/check_game.py" "$work/game.pgn" "$work/game.log" first white "$work/game.out"; then
  fail "the xboard game"
  [ -f "$work/game.pgn" ] && cat "$work/game.pgn"
fi
# The first statistics line is that of a book move: nothing searched.
first=$(grep -m1 '^[0-9]* <first : kibitz' "$work/game.log")
[[ "$first" == *"Nodes: 0 QNodes: 0 "* ]] || fail "the first move is no book move: $first"

# The system-wide install, when asked for.
if [ "$system_install" != 1 ]; then
  echo "debian_package: not installed system-wide (KESTROVE_TEST_SYSTEM_INSTALL=1 asks for dpkg -i and dpkg -r)"
  finish
fi
if [ "$(id -u)" -ne 0 ]; then
  skipped="${skipped:+$skipped; }dpkg -i and dpkg -r need root"
  finish
fi
# The package is one for the whole machine: tests of other build folders wait for each other.
exec 9>/tmp/kestrove-package-test.lock
flock -w 900 9 || { fail "another package test holds the lock for 15 minutes"; finish; }
# A copy someone installed before is theirs: it is neither replaced nor removed.
# Any state but "not installed" (or removed with only configuration files left, which this
# package has none of) counts as installed, half-installed copies included.
before=$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)
if [ -n "$before" ] && [ "$before" != not-installed ] && [ "$before" != config-files ]; then
  skipped="${skipped:+$skipped; }dpkg -i and dpkg -r, because $package $(dpkg-query -W -f '${Version}' "$package") is $before on this machine"
  finish
fi

# dpkg refuses to run while another dpkg holds its lock; wait for that a while.
run_dpkg() {
  local i
  for ((i = 0; i < 60; i++)); do
    dpkg "$@" >"$work/dpkg.txt" 2>&1 && return 0
    grep -q 'lock' "$work/dpkg.txt" || break
    sleep 2
  done
  cat "$work/dpkg.txt"
  return 1
}

run_dpkg -i "$deb" || { fail "dpkg -i $deb"; finish; }
installed_here=1
dpkg -L "$package" >"$work/files.txt"
for file in "${files[@]}"; do
  grep -qx "/$file" "$work/files.txt" || fail "dpkg -L does not list /$file"
  [ -s "/$file" ] || fail "/$file is not installed"
done

# The engine from the PATH a login shell has (/etc/profile puts the games folders on it).
export PATH="$PATH:/usr/local/games:/usr/games"
[ "$(command -v "$name")" = "/usr/games/$name" ] || fail "$name on the PATH is $(command -v "$name"), not /usr/games/$name"
[ "$(dpkg-query -W -f '${Version}' "$package")" = "$version" ] || fail "dpkg-query's version"
[ "$("$name" --version)" = "Kestrove $version RV" ] || fail "$name --version: $("$name" --version), package version $version"
[ "$(man -w "$name" 2>&1)" = "/usr/share/man/man6/$name.6.gz" ] || fail "man -w $name: $(man -w "$name" 2>&1)"
printf 'new\ngo\nquit\n' | timeout 60 "$name" >out.txt 2>err.txt
grep -q '^kibitz W: 0 Nodes: 0 QNodes: 0 ' out.txt || { fail "the installed engine's first move is no book move"; cat out.txt; }
[ "$(cat err.txt)" = "$name: book /usr/share/kestrove/kesbook.pgn" ] || fail "the installed engine's book: $(cat err.txt)"

run_dpkg -r "$package" || fail "dpkg -r $package"
dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -qx 'install ok installed' && fail "$package is still installed"
while read -r file; do
  # Folders such as /usr/share stay for other packages; files and our own folders go.
  [ -d "$file" ] && [[ "$file" != */kestrove ]] && continue
  [ -e "$file" ] && fail "$file is left after dpkg -r"
done <"$work/files.txt"
finish
