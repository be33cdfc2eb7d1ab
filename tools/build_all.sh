#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the four release programs and gathers them in one folder:
#   kestrove2      Linux x86-64          (preset release)
#   kestrove       Linux x86, 32-bit     (preset linux32; gcc-multilib, g++-multilib)
#   kestrove2.exe  Windows x64           (preset windows64; mingw-w64, linked statically)
#   kestrove.exe   Windows x86, 32-bit   (preset windows32; mingw-w64, linked statically)
# The bench and perft tools are built next to each program as well.
#
# Usage: tools/build_all.sh [--build-root DIR] [--dist DIR] [--no-strip]
#   --build-root DIR  build trees DIR/linux64, DIR/linux32, DIR/windows64, DIR/windows32
#                     (default <repo>/build/all)
#   --dist DIR        where the programs are copied (default <repo>/dist)
#   --no-strip        copy the programs with their symbols
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
buildRoot=$repo/build/all
dist=$repo/dist
strip=1
while (($# > 0)); do
    case $1 in
        --build-root) buildRoot=$(realpath -m "$2"); shift 2 ;;
        --dist) dist=$(realpath -m "$2"); shift 2 ;;
        --no-strip) strip=0; shift ;;
        -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
        *) echo "build_all.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

jobs=$(nproc 2>/dev/null || echo 2)
targets=(linux64 linux32 windows64 windows32)
declare -A preset=([linux64]=release [linux32]=linux32 [windows64]=windows64 [windows32]=windows32)
declare -A program=([linux64]=kestrove2 [linux32]=kestrove [windows64]=kestrove2.exe [windows32]=kestrove.exe)
declare -A stripTool=([linux64]=strip [linux32]=strip [windows64]=x86_64-w64-mingw32-strip
    [windows32]=i686-w64-mingw32-strip)

mkdir -p "$dist"
# No program of an earlier run may pass for one that failed to build now.
for t in "${targets[@]}"; do rm -f "$dist/${program[$t]}"; done
failed=()
for t in "${targets[@]}"; do
    dir=$buildRoot/$t
    echo "== $t: ${program[$t]}"
    # The unit tests belong to the development build; these trees hold the programs only.
    if ! (cd "$repo" && cmake --preset "${preset[$t]}" -B "$dir" -DKESTROVE_TESTS=OFF >/dev/null) ||
        ! cmake --build "$dir" -j"$jobs" --target "${program[$t]%.exe}" bench perft; then
        failed+=("$t")
        continue
    fi
    cp "$dir/${program[$t]}" "$dist/${program[$t]}"
    if ((strip)); then
        if command -v "${stripTool[$t]}" >/dev/null; then
            "${stripTool[$t]}" "$dist/${program[$t]}"
        else
            echo "note: ${stripTool[$t]} not found, ${program[$t]} keeps its symbols"
        fi
    fi
done
echo "== release programs in $dist"
(cd "$dist" && ls -l "${program[@]}" 2>/dev/null)
if ((${#failed[@]} > 0)); then
    echo "build_all.sh: these builds failed: ${failed[*]}" >&2
    exit 1
fi
