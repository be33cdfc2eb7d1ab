#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page the build makes renders without a single warning, as man and lintian render it,
# and documents every option the engine's --help lists.
# Arguments: <engine path> <perft path> <bench path>; the page lies in the engine's build folder.
set -u
engine=${1:?usage: man_page.sh ENGINE PERFT BENCH}
build=$(dirname "$(realpath "$engine")")
name=$(basename "$engine")
page=$build/$name.6

if ! command -v groff >/dev/null || ! command -v man >/dev/null; then
  echo "man_page: skipped: needs groff and man"
  exit 77
fi
[ -f "$page" ] || { echo "FAIL: no manual page $page"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { fail "groff -ww warns"; echo "$warnings"; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { fail "man --warnings warns"; echo "$warnings"; }
text=$(MANWIDTH=80 man -l "$page" 2>&1)
[ -f "$page.gz" ] && { [ "$(MANWIDTH=80 man -l "$page.gz" 2>&1)" = "$text" ] || fail "the compressed page differs"; }

for section in NAME SYNOPSIS DESCRIPTION OPTIONS PROTOCOLS "OPENING BOOK" FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
# Each option of the usage text is documented under OPTIONS.
options=$(sed -n '/^OPTIONS$/,/^PROTOCOLS$/p' <<<"$text")
for option in $("$engine" --help | grep -oE '^  ((-[a-z]+, )?--?[a-z][a-z-]*|[a-z]+)' | tr -d ','); do
  grep -qE "^ +.*(^|[ ,])$option( |,|$)" <<<"$options" || fail "option $option is not documented"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
