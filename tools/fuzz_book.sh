#!/usr/bin/env bash
# Fuzzes the opening-book loader: builds tools/fuzz_book.cpp with the whole engine core under
# libFuzzer and the address and undefined-behaviour sanitizers, then runs it from a small seed
# corpus for a bounded time. Usage: tools/fuzz_book.sh [seconds, default 60]
# Exits non-zero when the build fails or the fuzzer finds a crash; the crashing input is kept.
set -euo pipefail

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-fuzz.XXXXXX")
keep=0
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

sources=()
for layer in platform board moves eval search game; do
  sources+=("$root/$layer"/*.cpp)
done

echo "building the fuzz target in $work"
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" "$root/tools/fuzz_book.cpp" -o "$work/fuzz_book"

# Seeds: well-formed books and the shapes the loader has to survive.
corpus=$work/corpus
mkdir -p "$corpus" "$work/artifacts"
printf '[Event "Opening book"]\n[White "Kestrove"]\n[Black "Someone"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 *\n' >"$corpus/white"
printf '[White "Someone"]\n[Black "Kestrove 5.2.1"]\n1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 4.Qc2 O-O 5.a3 Bxc3+ 6.Qxc3 b6 *\n' >"$corpus/black"
printf '[White "Kestrove"]\r\n1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 1/2-1/2\r\n[Black "Kestrove"]\r\n1.c4 e5 2.g3 Nf6 *\r\n' >"$corpus/crlf"
printf '[White "Kestrove"]\n1. e4 e5 *\n[White "Kestrove"]\n1.e4 e5 1-0\n[Black "Kestrove"]\n1.e4 e5 2.Ke3 Nc6 *\n[White "Kestrove"]\n' >"$corpus/odd"
printf '[White "Kestrove"]\n1.f3 e5 2.g4 Qh4# 0-1\n[Black "Kestrove"]\n1.e4 e5 2.Nf3 Nf6 3.Ng1 Ng8 4.Nf3 Nf6 5.Ng1 Ng8 6.Nf3 *\n' >"$corpus/ends"
{ printf '[White "Kestrove"]\n1.d4 d5 2.Nc3 Nc6 3.Bf4 Bf5 4.Qd2 Qd7'; printf '%*s' 190 ''; printf '8.O-O-O O-O-O *\n'; } >"$corpus/long"

dict=$work/book.dict
printf '%s\n' '"[White "' '"[Black "' '"\"Kestrove\"]"' '"\"Kestrove "' '"1."' '"2."' '"e4"' '"e5"' '"Nf3"' \
  '"Nc6"' '"O-O"' '"O-O-O"' '"exd5"' '"=Q"' '"+"' '"#"' '" *"' '"1-0"' '"1/2-1/2"' '"\x0a"' >"$dict"

set +e
"$work/fuzz_book" -max_len=4096 -max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 \
  -dict="$dict" -artifact_prefix="$work/artifacts/" "$corpus" 2>&1 |
  awk '/^#[0-9]+.*(NEW|REDUCE|pulse)/ { next } /Recommended dictionary/ { skip = 1 } !skip { print } /End of recommended/ { skip = 0 }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" != 0 ]; then
  keep=1
  echo "fuzzing failed with status $status; inputs kept in $work/artifacts" >&2
  ls -l "$work/artifacts" >&2
  exit 1
fi
echo "fuzzing for ${seconds}s found no crash"
