#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's first command builds the engine alone: its configure preset must not need
# GoogleTest. Configures the source tree with that preset into a scratch folder, with GoogleTest
# made unfindable. Arguments (engine, perft, bench) are not used.
set -u
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! cmake -S "$source" --preset engine -B "$scratch" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/out.txt" 2>&1; then
  echo "FAIL: the engine preset does not configure without GoogleTest"
  cat "$scratch/out.txt"
  exit 1
fi
if ! grep -qx 'KESTROVE_TESTS:BOOL=OFF' "$scratch/CMakeCache.txt"; then
  echo "FAIL: the engine preset builds the tests"
  exit 1
fi
echo "all checks passed"
