#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release programs and gathers them in one folder:
#   kestrove2        Linux x86-64          (preset release)
#   kestrove         Linux x86, 32-bit     (preset linux32; gcc-multilib, g++-multilib)
#   kestrove2.exe    Windows x64           (preset windows64; mingw-w64, linked statically)
#   kestrove.exe     Windows x86, 32-bit   (preset windows32; mingw-w64, linked statically)
#   arm64/kestrove2  Linux 64-bit ARM      (preset linux-arm64; g++-aarch64-linux-gnu)
#   wasm/kestrove2.js, kestrove2.worker.js, kestrove2.wasm
#                    WebAssembly           (preset wasm; emscripten)
# The bench and perft tools are built next to each program as well.
#
# Usage: tools/build_all.sh [--build-root DIR] [--dist DIR] [--no-strip]
#   --build-root DIR  build trees DIR/linux64, DIR/linux32, DIR/windows64, DIR/windows32,
#                     DIR/arm64, DIR/wasm (default <repo>/build/all)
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
        -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
        *) echo "build_all.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

jobs=$(nproc 2>/dev/null || echo 2)
targets=(linux64 linux32 windows64 windows32 arm64 wasm)
declare -A preset=([linux64]=release [linux32]=linux32 [windows64]=windows64 [windows32]=windows32
    [arm64]=linux-arm64 [wasm]=wasm)
# Each program's place in the release folder; the build target has the name without the folder
# and the suffix.
declare -A program=([linux64]=kestrove2 [linux32]=kestrove [windows64]=kestrove2.exe [windows32]=kestrove.exe
    [arm64]=arm64/kestrove2 [wasm]=wasm/kestrove2.js)
declare -A stripTool=([linux64]=strip [linux32]=strip [windows64]=x86_64-w64-mingw32-strip
    [windows32]=i686-w64-mingw32-strip [arm64]=aarch64-linux-gnu-strip [wasm]='')

# The files that make up a program: the WebAssembly one is a loader, its search threads' loader
# and the module.
programFiles() {
    local t=$1 name=${program[$1]##*/}
    if [[ $t == wasm ]]; then echo "$name ${name%.js}.worker.js ${name%.js}.wasm"; else echo "$name"; fi
}

mkdir -p "$dist"
# No program of an earlier run may pass for one that failed to build now.
for t in "${targets[@]}"; do
    folder=$(dirname "$dist/${program[$t]}")
    for f in $(programFiles "$t"); do rm -f "$folder/$f"; done
done
failed=()
for t in "${targets[@]}"; do
    dir=$buildRoot/$t
    echo "== $t: ${program[$t]}"
    target=${program[$t]##*/}
    target=${target%.*}
    # The unit tests belong to the development build; these trees hold the programs only.
    if ! (cd "$repo" && cmake --preset "${preset[$t]}" -B "$dir" -DKESTROVE_TESTS=OFF >/dev/null) ||
        ! cmake --build "$dir" -j"$jobs" --target "$target" bench perft; then
        failed+=("$t")
        continue
    fi
    folder=$(dirname "$dist/${program[$t]}")
    mkdir -p "$folder"
    for f in $(programFiles "$t"); do cp "$dir/$f" "$folder/$f"; done
    if ((strip)) && [[ -n ${stripTool[$t]} ]]; then
        if command -v "${stripTool[$t]}" >/dev/null; then
            "${stripTool[$t]}" "$dist/${program[$t]}"
        else
            echo "note: ${stripTool[$t]} not found, ${program[$t]} keeps its symbols"
        fi
    fi
done
echo "== release programs in $dist"
(cd "$dist" && for t in "${targets[@]}"; do
    for f in $(programFiles "$t"); do ls -l "$(dirname "${program[$t]}")/$f" 2>/dev/null; done
done)
if ((${#failed[@]} > 0)); then
    echo "build_all.sh: these builds failed: ${failed[*]}" >&2
    exit 1
fi
