#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, checked without touching the machine's own packages: cpack makes it from the
# engine's build folder, dpkg-deb reads its fields and its file list, and dpkg installs it into a
# scratch root of its own (dpkg --root, whose package database holds only the packages the package
# depends on, as this machine has them installed) and removes it from there again. Installed
# there, the engine runs from another folder and from the PATH: it finds the installed book beside
# itself, its manual page is found and renders, and xboard plays a short game with the engine
# started by nothing but its plugin file's command (the engine's first move comes from the
# packaged book). The package carries its copyright file in Debian's machine-readable form and a
# changelog whose newest entry is the package's version, the links of its documents lead to files
# it installs, and lintian finds nothing in it, not even at its pedantic level (without lintian
# that check is skipped, and the test reports itself skipped once the others have passed).
#
# A copy of the package that is installed on the machine stays as it was: its state and its files
# are compared before and after. The test needs no root and runs whether a copy is installed or not.
# Arguments: <engine path> <perft path> <bench path>; the build folder is the engine's.
set -u
engine=${1:?usage: debian_package.sh ENGINE PERFT BENCH}
build=$(dirname "$(realpath "$engine")")
name=$(basename "$engine")
here=$(cd "$(dirname "$0")" && pwd)
package=kestrove

find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true
}
missing=()
for tool in cpack dpkg dpkg-deb dpkg-query man python3; do
  [ -n "$(find_tool "$tool")" ] || missing+=("$tool")
done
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
skipped=
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cleanup() {
  if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "debian_package: files kept in $work"; fi
}
trap cleanup EXIT

# The machine's own copy of the package, if any: its state, its version and a checksum of each of
# its files. The test compares it before and after.
machine_copy() {
  dpkg-query -W -f '${db:Status-Abbrev} ${Version}\n' "$package" 2>/dev/null || echo "not installed"
  dpkg-query -L "$package" 2>/dev/null | while read -r file; do
    [ -f "$file" ] && md5sum "$file"
  done
}
machine_copy >"$work/machine-before.txt"
echo "debian_package: the machine's own copy: $(head -1 "$work/machine-before.txt")"
finish() {
  machine_copy >"$work/machine-after.txt"
  cmp -s "$work/machine-before.txt" "$work/machine-after.txt" ||
    fail "the machine's own copy of $package changed: $(diff "$work/machine-before.txt" "$work/machine-after.txt" | head -5)"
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
  "usr/share/man/man6/$name.6.gz" usr/share/doc/kestrove/README.md usr/share/doc/kestrove/front-ends.md
  usr/share/doc/kestrove/protocol.md usr/share/doc/kestrove/building.md usr/share/doc/kestrove/copyright
  usr/share/doc/kestrove/changelog.gz)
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

# Installed into a scratch root by dpkg itself. Its package database knows the packages the
# package depends on, copied from this machine's, so that dpkg checks the dependencies against what
# is installed here; a package for another architecture (the 32-bit build's) has it added.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
architecture=$(dpkg-deb -f "$deb" Architecture)
dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/\(.*//; s/[[:space:]]//g' | sort -u >"$work/depends.txt"
while read -r dependency; do
  [ -n "$dependency" ] || continue
  dpkg-query -s "$dependency:$architecture" >"$work/stanza.txt" 2>/dev/null ||
    dpkg-query -s "$dependency" >"$work/stanza.txt" 2>/dev/null || continue
  { cat "$work/stanza.txt"; echo; } >>"$admin/status"
  : >"$admin/info/$(dpkg-query -W -f '${binary:Package}' "$dependency:$architecture" 2>/dev/null ||
    dpkg-query -W -f '${binary:Package}' "$dependency").list"
done <"$work/depends.txt"
# dpkg in the scratch root: its own log, and no root needed, since nothing outside it is touched.
root_dpkg() { dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"; }
if [ "$architecture" != all ] && [ "$architecture" != "$(root_dpkg --print-architecture)" ]; then
  root_dpkg --add-architecture "$architecture"
fi
root_dpkg -i "$deb" >"$work/dpkg.txt" 2>&1 || { fail "dpkg -i $(basename "$deb") into the scratch root"; cat "$work/dpkg.txt"; finish; }
[ "$(dpkg-query --root="$root" -W -f '${db:Status-Abbrev}${Version}' "$package")" = "ii $version" ] ||
  fail "dpkg-query: $package $version is not installed in the scratch root"
dpkg-query --root="$root" -L "$package" >"$work/files.txt"
for file in "${files[@]}"; do
  grep -qx "/$file" "$work/files.txt" || fail "dpkg -L does not list /$file"
  [ -s "$root/$file" ] || fail "/$file is empty or missing once installed"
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

# The installed documents' links lead to files installed beside them.
python3 "$here/doc_links.py" "$doc"/*.md || fail "the installed documents link to what is not installed"

# lintian: nothing at all, its informational and pedantic notes included.
if [ -n "$(find_tool lintian)" ]; then
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.txt" 2>&1 ||
    { fail "lintian"; cat "$work/lintian.txt"; }
  grep -E '^[EWIP]: ' "$work/lintian.txt" && fail "lintian has something to say"
else
  skipped="lintian, which is not installed"
fi

# The engine from the PATH a login shell has (/etc/profile puts the games folders on it), run from
# another folder: it finds the installed book beside itself.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
export PATH="$root/usr/games:$PATH:/usr/local/games:/usr/games"
installed=$root/usr/games/$name
[ "$(command -v "$name")" = "$installed" ] || fail "$name on the PATH is $(command -v "$name"), not $installed"
[ "$("$name" --version)" = "Kestrove $version RV" ] || fail "$name --version: $("$name" --version), package version $version"
printf 'new\ngo\nquit\n' | timeout 60 "$name" >out.txt 2>err.txt
grep -q '^kibitz W: 0 Nodes: 0 QNodes: 0 ' out.txt || { fail "the installed engine's first move is no book move"; cat out.txt; }
[ "$(cat err.txt)" = "$name: book $root/usr/share/kestrove/kesbook.pgn" ] || fail "the installed engine's book: $(cat err.txt)"
cmp -s "$root/usr/share/kestrove/kesbook.pgn" "$here/../../kesbook.pgn" || fail "the packaged book is not the shipped one"
# man finds the page among the installed ones, and it renders.
page=$(MANPATH="$root/usr/share/man" man -w "$name" 2>&1)
[ "$page" = "$root/usr/share/man/man6/$name.6.gz" ] || fail "man -w $name: $page"
MANWIDTH=80 man -l "$root/usr/share/man/man6/$name.6.gz" >man.txt 2>&1
grep -q "^NAME" man.txt || { fail "the packaged manual page does not render"; head man.txt; }

# xboard starts the engine by the plugin file's command, from a directory without a book.
plugin=$root/usr/share/games/plugins/xboard/$name.eng
command=$(sed -n 2p "$plugin")
# The first line is the header xboard reads in every engine-plugin file (the other engines' files
# carry the same one).
[ "$(sed -n 1p "$plugin")" = "plugin spec 0.0" ] || fail "the plugin file's first line"
[ -n "$command" ] || { fail "the plugin file names no command"; finish; }
mkdir -p "$work/engine" "$work/opponent"
export xboard
echo "debian_package: xboard game, \"$command\" as White against $opponent"
[ "$(command -v "$command")" = "$installed" ] || fail "the plugin's command $command is $(command -v "$command"), not $installed"
timeout -k 10 300 "$xvfb" -a bash -c "$(cat "$here/xboard/play_game.bash")"'
  xboard_game "$@"' play "$work" game white "$command" "$work/engine" "$opponent" "$work/opponent" \
  -tc 5 -searchDepth 3 -adjudicateDrawMoves 100
if ! python3 "$here/xboard/check_game.py" "$work/game.pgn" "$work/game.log" first white "$work/game.out"; then
  fail "the xboard game"
  [ -f "$work/game.pgn" ] && cat "$work/game.pgn"
fi
# The first statistics line is that of a book move: nothing searched.
first=$(grep -m1 '^[0-9]* <first : kibitz' "$work/game.log")
[[ "$first" == *"Nodes: 0 QNodes: 0 "* ]] || fail "the first move is no book move: $first"

# Removed again, it leaves nothing of its own behind.
root_dpkg -r "$package" >"$work/dpkg.txt" 2>&1 || { fail "dpkg -r $package in the scratch root"; cat "$work/dpkg.txt"; }
dpkg-query --root="$root" -W -f '${Status}' "$package" 2>/dev/null | grep -qx 'install ok installed' &&
  fail "$package is still installed in the scratch root"
while read -r file; do
  # Folders such as /usr/share stay for other packages; files and our own folders go.
  [ -d "$root$file" ] && [[ "$file" != */kestrove ]] && continue
  [ -e "$root$file" ] && fail "$file is left after dpkg -r"
done <"$work/files.txt"
finish
