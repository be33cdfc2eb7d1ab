#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack makes it from the engine's build folder, dpkg installs it, the engine
# runs from the PATH, xboard plays a short game with the engine started by nothing but its plugin
# file's command (the engine's first move comes from the packaged book), and dpkg removes every
# file again. It installs into the system, so it needs root: without root it reports itself
# skipped.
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
for tool in cpack dpkg dpkg-deb dpkg-query flock man python3; do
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
[ "$(id -u)" -eq 0 ] || missing+=("root")
if [ "${#missing[@]}" -gt 0 ]; then
  echo "debian_package: skipped: needs ${missing[*]}"
  exit 77
fi

work=$(mktemp -d /tmp/kestrove-deb.XXXXXX)
failures=0
installed_here=0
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
  echo "all checks passed"
  exit 0
}

# The package is one for the whole machine: tests of other build folders wait for each other.
exec 9>/tmp/kestrove-package-test.lock
flock -w 900 9 || { fail "another package test holds the lock for 15 minutes"; finish; }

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

if ! (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake") >"$work/cpack.txt" 2>&1; then
  fail "cpack -G DEB"
  cat "$work/cpack.txt"
  finish
fi
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack made no .deb"; cat "$work/cpack.txt"; finish; }
echo "debian_package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Section Depends

dpkg-query -W "$package" >/dev/null 2>&1 && echo "debian_package: $package was installed already; it is replaced and removed"
run_dpkg -i "$deb" || { fail "dpkg -i $deb"; finish; }
installed_here=1
dpkg -L "$package" >"$work/files.txt"
for file in "/usr/games/$name" /usr/libexec/kestrove/perft /usr/libexec/kestrove/bench \
    /usr/share/kestrove/kesbook.pgn "/usr/share/games/plugins/xboard/$name.eng" \
    "/usr/share/man/man6/$name.6.gz" /usr/share/doc/kestrove/README.md /usr/share/doc/kestrove/doc/protocol.md; do
  grep -qx "$file" "$work/files.txt" || fail "the package does not list $file"
  [ -s "$file" ] || fail "$file is not installed"
done

# The engine from the PATH a login shell has (/etc/profile puts the games folders on it).
export PATH="$PATH:/usr/local/games:/usr/games"
[ "$(command -v "$name")" = "/usr/games/$name" ] || fail "$name on the PATH is $(command -v "$name"), not /usr/games/$name"
version=$(dpkg-query -W -f '${Version}' "$package")
[ "$("$name" --version)" = "Kestrove $version RV" ] || fail "$name --version: $("$name" --version), package version $version"
[ "$(man -w "$name" 2>&1)" = "/usr/share/man/man6/$name.6.gz" ] || fail "man -w $name: $(man -w "$name" 2>&1)"

# xboard starts the engine by the plugin file's command, from a directory without a book.
plugin=/usr/share/games/plugins/xboard/$name.eng
command=$(sed -n 2p "$plugin")
# The first line is the header xboard reads in every engine-plugin file (the other engines' files
# carry the same one).
[ "$(sed -n 1p "$plugin")" = "plugin spec 0.0" ] || fail "the plugin file's first line"
[ -n "$command" ] || { fail "the plugin file names no command"; finish; }
mkdir -p "$work/engine" "$work/opponent"
export xboard
echo "debian_package: xboard game, \"$command\" as White against $opponent"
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

run_dpkg -r "$package" || fail "dpkg -r $package"
dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -qx 'install ok installed' && fail "$package is still installed"
while read -r file; do
  # Folders such as /usr/share stay for other packages; files and our own folders go.
  [ -d "$file" ] && [[ "$file" != */kestrove ]] && continue
  [ -e "$file" ] && fail "$file is left after dpkg -r"
done <"$work/files.txt"
finish
