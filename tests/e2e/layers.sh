#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layering check: the engine's own tree passes, and a small tree with an include that points
# up a layer, or at a header that is in no layer, fails with the offending file and line named.
# Arguments: <engine> <perft> <bench>; none is used.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
check=$tree/tools/check_layers.py
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

python3 "$check" "$tree" >/dev/null || fail "the engine's own tree breaks the layering"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/board" "$work/search" "$work/game"
printf '#pragma once\n' >"$work/board/types.h"
printf '#pragma once\n#include "board/types.h"\n' >"$work/game/game.h"
printf '#include "board/types.h"\n#include "game/game.h"\n' >"$work/search/search.cpp"
out=$(python3 "$check" "$work" 2>&1) && fail "an upward include passed"
grep -q 'search/search.cpp:2: search includes "game/game.h" from the higher layer game' <<<"$out" ||
  fail "the upward include is not named: $out"

rm "$work/search/search.cpp"
printf '#include "tests/support.h"\n' >"$work/game/game.cpp"
out=$(python3 "$check" "$work" 2>&1) && fail "an include from outside the layers passed"
grep -q 'game/game.cpp:1: includes "tests/support.h", which is in no layer' <<<"$out" ||
  fail "the stray include is not named: $out"

[ "$failures" -eq 0 ] && echo "all checks passed" && exit 0
exit 1
