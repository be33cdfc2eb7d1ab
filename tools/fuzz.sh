#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the engine's readers with libFuzzer under the address and undefined-behaviour sanitizers.
# Each target is a file tools/fuzz/NAME.cpp built with the whole engine core; it starts from the
# checked-in seed corpus tests/fuzz/NAME/ (and the dictionary tests/fuzz/NAME.dict when there is
# one) and runs for a bounded time. Two targets run at a time.
#
#   tools/fuzz.sh [SECONDS [NAME ...]]     default: 60 seconds, every target
#   FUZZ_RUNS=N tools/fuzz.sh 0 NAME       a fixed number of executions instead of a time
#
# Prints each target's executions; exits non-zero when a build fails or a target finds an input
# that breaks a rule or crashes. The input is then kept and its path printed: add it to the
# target's corpus together with the fix.
set -euo pipefail

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [seconds [target ...]]" >&2; exit 2 ;;
esac
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for file in "$root"/tools/fuzz/*.cpp; do targets+=("$(basename "$file" .cpp)"); done
fi
for name in "${targets[@]}"; do
  [ -f "$root/tools/fuzz/$name.cpp" ] || { echo "no fuzz target $name" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-fuzz.XXXXXX")
keep=0
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

sources=()
for layer in platform board moves eval search game protocol; do
  for file in "$root/$layer"/*.cpp; do [ -e "$file" ] && sources+=("$file"); done
done

echo "building ${#targets[@]} fuzz target(s) in $work"
# Two builds of the engine core, both under the sanitizers. The session targets (whose input is a
# whole conversation) steer by the coverage of the readers only: the search they start would
# otherwise cost three quarters of each run in coverage bookkeeping and tell the fuzzer little
# about the input. The other targets read positions and games, so they keep it everywhere.
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined -I"$root")
defines=(-DKESTROVE_POLL_MASK=0x3FF -DKESTROVE_MAX_HASH_MB=512)
full=()
readers=()
for file in "${sources[@]}"; do
  layer=$(basename "$(dirname "$file")")
  base="${layer}_$(basename "$file" .cpp)"
  clang++ "${flags[@]}" "${defines[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$file" -o "$work/$base.o" &
  full+=("$work/$base.o")
  case $layer in
    board | moves | eval | search)
      clang++ "${flags[@]}" "${defines[@]}" -fsanitize=address,undefined -c "$file" -o "$work/$base.plain.o" &
      readers+=("$work/$base.plain.o") ;;
    *) readers+=("$work/$base.o") ;;
  esac
  # At most two compilers at a time.
  if [ "$(jobs -rp | wc -l)" -ge 2 ]; then wait -n; fi
done
wait
for name in "${targets[@]}"; do
  objects=("${full[@]}")
  if grep -q 'fuzzsession::run' "$root/tools/fuzz/$name.cpp"; then objects=("${readers[@]}"); fi
  clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined "${objects[@]}" "$root/tools/fuzz/$name.cpp" -o "$work/$name"
done

# Each target runs with a TMPDIR of its own, which must be empty once it has run: a target that
# needs a scratch file takes it from there and leaves nothing behind.
run_target() {
  local name=$1 corpus=$work/corpus-$1
  mkdir -p "$corpus" "$work/artifacts-$name" "$work/tmp-$name"
  if compgen -G "$root/tests/fuzz/$name/*" >/dev/null; then cp "$root/tests/fuzz/$name"/* "$corpus/"; fi
  local options=(-max_len=8192 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/artifacts-$name/")
  if [ -f "$root/tests/fuzz/$name.dict" ]; then options+=(-dict="$root/tests/fuzz/$name.dict"); fi
  if [ -n "${FUZZ_RUNS:-}" ]; then options+=(-runs="$FUZZ_RUNS"); else options+=(-max_total_time="$seconds"); fi
  TMPDIR="$work/tmp-$name" "$work/$name" "${options[@]}" "$corpus" >"$work/$name.log" 2>&1 || true
}

status=0
# The book target writes each input to a scratch file: TMPDIR decides where, so one that does not
# exist stops it at once, with a message that names it.
if [[ " ${targets[*]} " == *" book "* ]]; then
  if TMPDIR="$work/no-such-folder" "$work/book" -runs=0 >"$work/book-tmpdir.log" 2>&1 ||
    ! grep -q "no-such-folder" "$work/book-tmpdir.log"; then
    status=1
    echo "FAIL book does not take its scratch file from TMPDIR"
    tail -n 5 "$work/book-tmpdir.log"
  fi
fi

pids=()
names=()
for name in "${targets[@]}"; do
  run_target "$name" & pids+=($!); names+=("$name")
  if [ "${#pids[@]}" -ge 2 ]; then
    wait "${pids[0]}" || true
    pids=("${pids[@]:1}")
  fi
done
wait || true

for name in "${names[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -n 1)
  if ls "$work/artifacts-$name"/* >/dev/null 2>&1; then
    status=1
    keep=1
    echo "FAIL $name after ${runs:-?} executions; input kept:"
    ls "$work/artifacts-$name"/*
    grep -E 'rule broken|line printed|ERROR: |SUMMARY: ' "$work/$name.log" | head -n 5
  elif ! grep -q '^stat::number_of_executed_units' "$work/$name.log"; then
    status=1
    keep=1
    echo "FAIL $name did not run to its end; log kept: $work/$name.log"
    tail -n 20 "$work/$name.log"
  elif [ -n "$(ls -A "$work/tmp-$name")" ]; then
    status=1
    keep=1
    echo "FAIL $name left files in its TMPDIR:"
    ls -A "$work/tmp-$name"
  else
    echo "ok   $name: ${runs} executions"
  fi
done
exit "$status"
