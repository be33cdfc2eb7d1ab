#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the engine for Linux x86-64 (kestrove2), Linux x86 (kestrove), Windows x64 (kestrove2.exe),
# Windows x86 (kestrove.exe), Linux 64-bit ARM (arm64/kestrove2) and WebAssembly
# (wasm/kestrove2.js), then shows that every build that can run here behaves the same: the bench
# (per-position nodes, scores and moves, and "Bench: N"), perft counts per root move, the book's
# random numbers for fixed seeds, the book moves drawn for a fixed reading of the wall clock, the
# thinking lines of twenty searches and scripted sessions must match the Linux x86-64 build byte
# for byte, with only the elapsed time columns masked and Windows line ends (CR LF) read as LF; the
# Linux x86-64 engine's own "bench" must print what the bench program prints. The platform input
# layer of every target is checked with the same piecewise-input table, and its steady clock under
# a wall clock that jumps at every reading. The Windows builds run under Wine (Wine for x86 needs
# the i386 architecture and wine32), the ARM build under qemu-user, the WebAssembly build under
# Node.js; a build that cannot run here is still built, and the summary says why it was not run.
# The ARM build's Debian package from cpack must pass lintian. At the end the bench speed of each
# build is listed.
#
# Usage: compare_builds.sh [--build-root DIR] [--no-build] [--keep DIR]
#   --build-root DIR  where the builds live (DIR/linux64, DIR/linux32, DIR/windows64,
#                     DIR/windows32, DIR/arm64, DIR/wasm, made by tools/build_all.sh, whose release
#                     folder is DIR/dist);
#                     default <repo>/build/compare
#   --no-build        use the builds already in DIR instead of building them
#   --keep DIR        keep every output and its normalised form in DIR
#   --all-32bit-tests also run the long end-to-end match games on the 32-bit Linux build
#   --require-all     a build that cannot run here, a missing part of the 32-bit test suite or a
#                     test it skips is a failure (CI, whose machine has everything installed)
# Exit status: 0 when every build that ran agrees and nothing failed, 1 otherwise.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
buildRoot=$repo/build/compare
doBuild=1
keepDir=''
all32=0
requireAll=0
while (($# > 0)); do
    case $1 in
        --build-root) buildRoot=$(realpath -m "$2"); shift 2 ;;
        --no-build) doBuild=0; shift ;;
        --keep) keepDir=$(realpath -m "$2"); shift 2 ;;
        --all-32bit-tests) all32=1; shift ;;
        --require-all) requireAll=1; shift ;;
        -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
        *) echo "compare_builds.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

targets=(linux64 linux32 windows64 windows32 arm64 wasm)
declare -A program=([linux64]=kestrove2 [linux32]=kestrove [windows64]=kestrove2.exe [windows32]=kestrove.exe
    [arm64]=arm64/kestrove2 [wasm]=wasm/kestrove2.js)
declare -A toolchain=([linux64]='' [linux32]=cmake/linux-i686.cmake
    [windows64]=cmake/mingw-w64-x86_64.cmake [windows32]=cmake/mingw-w64-i686.cmake
    [arm64]=cmake/linux-aarch64.cmake [wasm]=cmake/emscripten.cmake)
declare -A exeSuffix=([linux64]='' [linux32]='' [windows64]=.exe [windows32]=.exe [arm64]='' [wasm]=.js)
# The ARM programs find their C library in the cross compiler's tree.
armSysroot=/usr/aarch64-linux-gnu
declare -A runner=()
declare -A skipReason=()
failures=()
jobs=$(nproc 2>/dev/null || echo 2)

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-compare.XXXXXX")
wineServer=''
cleanup() {
    if [[ -n $wineServer ]]; then WINEPREFIX=$work/wine "$wineServer" -k >/dev/null 2>&1; fi
    if [[ -n $keepDir ]]; then
        mkdir -p "$keepDir" && find "$work" -maxdepth 2 -type f ! -path "$work/wine/*" ! -name input \
            -exec cp {} "$keepDir/" \; && echo "outputs kept in $keepDir"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    failures+=("$1")
    echo "FAIL: $1"
}

# ---------------------------------------------------------------------------------------------
echo "== building"
# The release programs come from the release build script, so the programs compared here are the
# very files it puts into the release folder (DIR/dist).
dist=$buildRoot/dist
if ((doBuild)); then
    if ! bash "$repo/tools/build_all.sh" --build-root "$buildRoot" --dist "$dist" >"$work/build-all.log" 2>&1; then
        tail -n 40 "$work/build-all.log"
        fail "tools/build_all.sh failed"
    fi
fi
for t in "${targets[@]}"; do
    dir=$buildRoot/$t
    if ((doBuild)) && [[ -f $dir/CMakeCache.txt ]]; then
        toolArgs=()
        if [[ -n ${toolchain[$t]} ]]; then toolArgs=(-DCMAKE_TOOLCHAIN_FILE="$repo/${toolchain[$t]}"); fi
        if ! cmake -S "$repo/tests/cross" -B "$dir/cross-tools" -DCMAKE_BUILD_TYPE=Release "${toolArgs[@]}" \
                >"$work/configure-tools-$t.log" 2>&1 ||
            ! cmake --build "$dir/cross-tools" -j"$jobs" >"$work/build-tools-$t.log" 2>&1; then
            tail -n 30 "$work/configure-tools-$t.log" "$work/build-tools-$t.log" 2>/dev/null
            fail "$t: the test helpers failed to build"
        fi
    fi
    for f in "$dist/${program[$t]}" "$dir/bench${exeSuffix[$t]}" "$dir/perft${exeSuffix[$t]}" \
        "$dir/cross-tools/platform_probe${exeSuffix[$t]}" "$dir/cross-tools/draw_probe${exeSuffix[$t]}"; do
        if [[ ! -f $f ]]; then
            fail "$t: $f is missing"
            skipReason[$t]="$(basename "$f") is missing"
        fi
    done
    [[ -z ${skipReason[$t]:-} ]] && echo "built $t: $dist/${program[$t]}"
done
# The Windows programs must stand alone: nothing but system libraries may be imported.
for t in windows64 windows32; do
    exe=$dist/${program[$t]}
    [[ -f $exe ]] || continue
    objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
    dlls=$("$objdump" -p "$exe" 2>/dev/null | awk '/DLL Name:/ {print $3}' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    for dll in $dlls; do
        case $dll in kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
            *) fail "$t: ${program[$t]} needs $dll (not linked statically)" ;; esac
    done
    echo "$t imports: $dlls"
done

# ---------------------------------------------------------------------------------------------
echo "== finding a way to run each build"
for t in linux64 linux32; do
    [[ -n ${skipReason[$t]:-} ]] && continue
    if "$buildRoot/$t/perft" 1 >/dev/null 2>&1; then
        runner[$t]=''
    else
        fail "$t: the program does not start on this machine"
        skipReason[$t]='it does not start on this machine'
    fi
done

wine64=''
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
    if [[ -n $candidate && -x $candidate ]]; then wine64=$candidate; break; fi
done
# The 32-bit loader comes with wine32 from the i386 architecture; /usr/bin/wine falls back to the
# 64-bit loader when it is missing, which cannot start 32-bit programs.
wine32=''
[[ -x /usr/lib/wine/wine ]] && wine32=/usr/lib/wine/wine

if [[ -n $wine64 || -n $wine32 ]]; then
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    unset DISPLAY
    for candidate in "$(command -v wineserver || true)" /usr/lib/wine/wineserver; do
        if [[ -n $candidate && -x $candidate ]]; then wineServer=$candidate; break; fi
    done
    # One prefix, made once, by the 64-bit loader when there is one: a 64-bit prefix runs 32-bit
    # programs too when wine32 is there.
    "${wine64:-$wine32}" wineboot --init >"$work/wineboot.log" 2>&1
    [[ -n $wineServer ]] && "$wineServer" -p >/dev/null 2>&1
fi
declare -A wineFor=([windows64]=$wine64 [windows32]=$wine32)
for t in windows64 windows32; do
    [[ -n ${skipReason[$t]:-} ]] && continue
    loader=${wineFor[$t]}
    if [[ -z $loader ]]; then
        if [[ $t == windows64 ]]; then
            skipReason[$t]='Wine is not installed (Debian package wine64)'
        else
            skipReason[$t]='32-bit Wine is not installed (dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)'
        fi
        continue
    fi
    # Wine that is there but cannot run the program is a failure, not a reason to skip.
    if out=$("$loader" "$buildRoot/$t/perft.exe" 1 2>&1) && [[ $out == *"Nodes: 20"* ]]; then
        runner[$t]=$loader
    else
        fail "$t: $loader cannot run perft.exe: ${out:0:300}"
        skipReason[$t]="Wine could not run it"
    fi
done

# The ARM build under qemu-user, the WebAssembly build under Node.js: a runner that is there but
# cannot run the program is a failure, not a reason to skip. The WebAssembly engine runs without
# the book it carries, as the build folder's starter runs it: no build here has an installed book.
nodeProgram=$(command -v node || true)
declare -A foreignRunner=([arm64]="$(command -v qemu-aarch64 || true) -L $armSysroot"
    [wasm]="${nodeProgram:+env KESTROVE_MODULE_WITHOUT_BOOK=1 $nodeProgram}")
declare -A foreignMissing=([arm64]='qemu-user is not installed (Debian package qemu-user)'
    [wasm]='Node.js is not installed (Debian package nodejs)')
for t in arm64 wasm; do
    [[ -n ${skipReason[$t]:-} ]] && continue
    if [[ ${foreignRunner[$t]} == ' '* || -z ${foreignRunner[$t]} ]]; then
        # qemu-aarch64 or node was not found.
        skipReason[$t]=${foreignMissing[$t]}
        continue
    fi
    read -r -a words <<<"${foreignRunner[$t]}"
    if out=$("${words[@]}" "$buildRoot/$t/perft${exeSuffix[$t]}" 1 2>&1) && [[ $out == *"Nodes: 20"* ]]; then
        runner[$t]=${foreignRunner[$t]}
    else
        fail "$t: ${foreignRunner[$t]} cannot run perft${exeSuffix[$t]}: $(tail -c 300 <<<"$out")"
        skipReason[$t]="${foreignRunner[$t]} could not run it"
    fi
done

runnable=()
for t in "${targets[@]}"; do
    if [[ -v runner[$t] ]]; then runnable+=("$t"); else
        echo "not run: $t, because ${skipReason[$t]}"
        ((requireAll)) && fail "$t was not run (--require-all): ${skipReason[$t]}"
    fi
done
echo "running: ${runnable[*]}"
if [[ ${runnable[0]:-} != linux64 ]]; then
    fail "the reference build linux64 cannot run"
    echo "== summary"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi

# Runs a build's program: run <target> <program path> [arguments...]
run() {
    local t=$1 words=()
    shift
    read -r -a words <<<"${runner[$t]}"
    "${words[@]}" "$@"
}
# Runs a build's program with its wall clock replaced by the preloaded library (or, under Node.js,
# script) of tests/e2e/wall_clock_jump.cpp: every reading an hour after the one before, or with
# KESTROVE_WALL_CLOCK_AT_MS set, always that moment. Wine reads the system time through the Linux
# C library, so the Windows builds take the library of the Linux build of their width.
# withWallClock <target> <program path> [arguments...]
declare -A jumpLibrary=([linux64]=linux64 [linux32]=linux32 [windows64]=linux64 [windows32]=linux32 [arm64]=arm64)
withWallClock() {
    local t=$1
    shift
    case $t in
        wasm) run "$t" -r "$repo/tests/cross/wall_clock.js" "$@" ;;
        arm64) run "$t" -E "LD_PRELOAD=$(wallClockLibrary "$t")" "$@" ;;
        *) LD_PRELOAD=$(wallClockLibrary "$t") run "$t" "$@" ;;
    esac
}
wallClockLibrary() { echo "$buildRoot/${jumpLibrary[$1]}/cross-tools/libwall_clock_jump.so"; }
# A Windows path for Wine's Z: drive, for arguments that a Windows program passes on.
windowsPath() {
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
}
# Turns Windows line ends into Unix ones; a lone CR stays.
unixLines() { sed 's/\r$//'; }
# The Windows programs write text streams, so every line must end in CR LF there and in LF alone
# on Linux; anything else (a missing or a stray CR) is a difference of its own.
checkLineEnds() {
    local t=$1 file=$2
    if [[ $t == windows* ]]; then
        cmp -s <(sed 's/\r$//; s/$/\r/' "$file") "$file" || fail "$t: lines of $(basename "$file") do not all end in CR LF"
    else
        ! grep -q $'\r' "$file" || fail "$t: $(basename "$file") holds a carriage return"
    fi
}

# Compares one normalised result of every build with the reference build's.
compareAll() {
    local what=$1 t
    for t in "${runnable[@]:1}"; do
        if cmp -s "$work/$what.linux64" "$work/$what.$t"; then
            echo "same $what: $t = linux64"
        else
            fail "$what differs between linux64 and $t"
            diff "$work/$what.linux64" "$work/$what.$t" | head -n 20
        fi
    done
}

# ---------------------------------------------------------------------------------------------
echo "== platform input layer"
for t in "${runnable[@]}"; do
    probe=$buildRoot/$t/cross-tools/platform_probe${exeSuffix[$t]}
    if [[ $t == windows* ]]; then
        relay=$buildRoot/$t/cross-tools/pipe_relay.exe
        bash "$repo/tests/cross/input_layers.sh" windows "${runner[$t]}" "$relay" "$(windowsPath "$probe")" ||
            fail "$t: platform input layer"
    else
        read -r -a words <<<"${runner[$t]}"
        bash "$repo/tests/cross/input_layers.sh" posix "${words[@]}" "$probe" || fail "$t: platform input layer"
    fi
done

# ---------------------------------------------------------------------------------------------
echo "== steady clock under a jumping wall clock"
# The wall clock jumps an hour forward at every reading; the steady clock that times the searches
# must not follow it.
for t in "${runnable[@]}"; do
    if [[ $t != wasm && ! -f $(wallClockLibrary "$t") ]]; then
        fail "$t: $(wallClockLibrary "$t") is missing"
        continue
    fi
    probe=$buildRoot/$t/cross-tools/platform_probe${exeSuffix[$t]}
    clocks=$(withWallClock "$t" "$probe" k t </dev/null 2>&1 | unixLines)
    # The wall clock's jump shows that the library took hold in this build.
    if [[ $clocks == $'clock steady\nwall clock jumped' ]]; then
        echo "$t: the steady clock keeps its pace while the wall clock jumps"
    else
        fail "$t: steady and wall clock under the jumping wall clock: ${clocks//$'\n'/ | }"
    fi
done

# ---------------------------------------------------------------------------------------------
echo "== book draw"
# The same seed draws the same book numbers on every build; a Windows build's probe also fails
# when its C library's rand() gives other numbers than the book's own sequence.
for t in "${runnable[@]}"; do
    if ! run "$t" "$buildRoot/$t/cross-tools/draw_probe${exeSuffix[$t]}" >"$work/draw-raw.$t" 2>&1; then
        fail "$t: the book draw parts from the C library: $(grep -m1 'C library' "$work/draw-raw.$t")"
    fi
    checkLineEnds "$t" "$work/draw-raw.$t"
    unixLines <"$work/draw-raw.$t" >"$work/draw.$t"
done
compareAll draw

# ---------------------------------------------------------------------------------------------
echo "== perft"
perftCases=(
    "5"
    "4 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "5 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "4 r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
    "4 rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
    "4 r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    # Chess960: castling of any start, its rights read and written.
    "--chess960 4 bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"
    "--chess960 4 4k3/8/8/8/8/8/8/qR1K3R w QK - 0 1"
)
for t in "${runnable[@]}"; do
    : >"$work/perft.$t"
    for c in "${perftCases[@]}"; do
        read -r -a words <<<"$c"
        echo "perft ${c}" >>"$work/perft.$t"
        if ! run "$t" "$buildRoot/$t/perft${exeSuffix[$t]}" --divide "${words[@]}" 2>&1 |
                unixLines | grep -v -E '^(Time|NPS):' >>"$work/perft.$t"; then
            fail "$t: perft $c failed"
        fi
    done
done
compareAll perft

# ---------------------------------------------------------------------------------------------
echo "== bench"
# The benches run side by side, as many at once as there are processors, the longest (the ARM
# build under qemu-user) first: each takes one processor, from seconds to a minute.
declare -A benchSignature=() benchNps=() benchSeconds=()
benchOrder=()
[[ -v runner[arm64] ]] && benchOrder+=(arm64)
for t in "${runnable[@]}"; do [[ $t != arm64 ]] && benchOrder+=("$t"); done
for t in "${benchOrder[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
    { run "$t" "$buildRoot/$t/bench${exeSuffix[$t]}" >"$work/bench-raw.$t" 2>"$work/bench-err.$t"
      echo $? >"$work/bench-status.$t"; } &
done
wait
for t in "${runnable[@]}"; do
    if [[ $(cat "$work/bench-status.$t") != 0 ]]; then
        fail "$t: bench failed: $(head -c 300 "$work/bench-err.$t")"
    fi
    checkLineEnds "$t" "$work/bench-raw.$t"
    unixLines <"$work/bench-raw.$t" >"$work/bench-text.$t"
    # Everything but the elapsed milliseconds per position and the timing totals.
    sed -E -e 's/  ms +[0-9]+  /  /' -e '/^(Search time|Nodes per second):/d' "$work/bench-text.$t" >"$work/bench.$t"
    benchSignature[$t]=$(sed -n 's/^Bench: //p' "$work/bench-text.$t")
    benchNps[$t]=$(sed -n 's/^Nodes per second: //p' "$work/bench-text.$t")
    benchSeconds[$t]=$(sed -n 's/^Search time: //p' "$work/bench-text.$t")
    [[ -n ${benchSignature[$t]} ]] || fail "$t: bench printed no \"Bench: N\" line"
    echo "$t Bench: ${benchSignature[$t]:-none}"
done
compareAll bench
# The engine's own "bench" runs the same bench and adds the speed in the frameworks' form. The
# reference build stands for all: the run is the same library code in every build.
if run linux64 "$dist/${program[linux64]}" bench >"$work/engine-bench-raw.linux64" 2>"$work/engine-bench-err.linux64"; then
    unixLines <"$work/engine-bench-raw.linux64" >"$work/engine-bench-text.linux64"
    speedLine=$(tail -n 1 "$work/engine-bench-text.linux64")
    head -n -1 "$work/engine-bench-text.linux64" |
        sed -E -e 's/  ms +[0-9]+  /  /' -e '/^(Search time|Nodes per second):/d' >"$work/engine-bench.linux64"
    cmp -s "$work/engine-bench.linux64" "$work/bench.linux64" ||
        fail "linux64: ${program[linux64]} bench differs from the bench program"
    [[ $speedLine =~ ^${benchSignature[linux64]}\ nodes\ [0-9]+\ nps$ ]] ||
        fail "linux64: ${program[linux64]} bench ends in '$speedLine', not 'N nodes S nps'"
    echo "linux64 ${program[linux64]} bench: $speedLine"
else
    fail "linux64: ${program[linux64]} bench failed: $(head -c 300 "$work/engine-bench-err.linux64")"
fi

# ---------------------------------------------------------------------------------------------
# Plays one scripted session with every build: playSession NAME MOVE-PATTERN LINES...
# One entry per line sent; a leading "=" marks a line after which the engine plays a move (the
# pattern finds its move lines), so the script waits for that move before sending more. Leaves
# the normalised outputs in $work/NAME.<target> and $work/NAME-stderr.<target> and compares them,
# unless compareSessions is 0. The engine gets the arguments in engineArgs; with sessionBook set it
# finds the book in its working directory, and with KESTROVE_WALL_CLOCK_AT_MS exported its wall
# clock stands still at that moment.
engineArgs=()
compareSessions=1
sessionBook=0
playSession() {
    local name=$1 moveLine=$2 t entry line moves waited dir exe enginePid feed
    shift 2
    for t in "${runnable[@]}"; do
        dir=$work/$name-$t
        mkdir -p "$dir"
        mkfifo "$dir/input"
        ((sessionBook)) && cp "$repo/kesbook.pgn" "$dir/"
        exe=$dist/${program[$t]}
        (
            cd "$dir" || exit 1
            if [[ $t == windows* ]]; then
                # Through the relay the engine reads a Windows pipe, as under a Windows front end.
                set -- "$buildRoot/$t/cross-tools/pipe_relay.exe" "$(windowsPath "$exe")" "${engineArgs[@]}"
            else
                set -- "$exe" "${engineArgs[@]}"
            fi
            if [[ -n ${KESTROVE_WALL_CLOCK_AT_MS:-} ]]; then withWallClock "$t" "$@"; else run "$t" "$@"; fi
        ) <"$dir/input" >"$dir/out" 2>"$dir/err" &
        enginePid=$!
        exec {feed}>"$dir/input"
        moves=0
        for entry in "$@"; do
            line=${entry#=}
            printf '%s\n' "$line" >&"$feed"
            if [[ $entry == =* ]]; then
                moves=$((moves + 1))
                waited=0
                while (($(grep -c -E "$moveLine" "$dir/out") < moves)); do
                    if ((waited >= 6000)) || ! kill -0 "$enginePid" 2>/dev/null; then
                        fail "$t: no move after \"$line\" in the $name"
                        break 2
                    fi
                    sleep 0.05
                    waited=$((waited + 1))
                done
            fi
        done
        exec {feed}>&-
        wait "$enginePid" || fail "$t: the engine exited with status $? in the $name"
        checkLineEnds "$t" "$dir/out"
        [[ -s $dir/err ]] && checkLineEnds "$t" "$dir/err"
        cp "$dir/out" "$work/$name-raw.$t"
        unixLines <"$dir/out" | sed -E \
            -e 's/^( ?[0-9]+ +-?[0-9]+) +[0-9]+ /\1 <cs> /' \
            -e 's/cs: [0-9]+ knps: [0-9]+$/cs: <cs> knps: <knps>/' >"$work/$name.$t"
        unixLines <"$dir/err" >"$work/$name-stderr.$t"
        echo "$t $name: $(wc -l <"$work/$name.$t") lines, $(grep -c -E "$moveLine" "$work/$name.$t") moves"
    done
    if ((compareSessions)); then
        compareAll "$name"
        compareAll "$name-stderr"
    fi
}

echo "== protocol session, classic dialect"
# Any pending input would cut a search short here, hence the waits for each move.
playSession session '^[0-9]+\. \.\.\. ' \
    'xboard' 'protover 1' 'new' 'sd 6' 'time 99999999' 'otim 99999999' 'post' \
    'setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3' \
    '=go' '=go' '=go' '=go' \
    'force' \
    'setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' \
    'e2a6' 'hxg2' '=go' '=go' \
    '?' 'e9e4' 'nopost' \
    'force' 'setboard 8/P7/8/8/8/8/1k6/4K3 w - - 0 1' '=go' 'post' '=go' \
    'force' 'setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1' '=go' \
    'force' 'setboard 8/8/8/4k3/8/8/3n4/4K3 w - - 0 1' 'e1e3' 'e1d2' \
    'new' '=e4' \
    'quit'
# The session must really have exercised the engine: thinking lines, moves, results, replies.
for want in '^feature setboard=1' '^ 6 ' '^[0-9]+\. \.\.\. a7a8q' '^1-0 \{White mates\}' \
    '^1/2-1/2 \{Insufficient material\}' '^UNKNOWN COMMAND: \?' '^kibitz W: '; do
    grep -q -E "$want" "$work/session.linux64" || fail "the session output lacks a line matching $want"
done
grep -q 'Illegal move: e1e3' "$work/session-stderr.linux64" || fail "the session's stderr lacks the illegal-move report"

echo "== protocol session, second version"
# Lines that keep a search going are read by the search itself: "ping" sent right after "go" is
# answered after the move whenever it arrives, so the output does not depend on the timing.
playSession session2 '^move ' \
    'xboard' 'protover 2' 'new' 'sd 6' 'time 99999999' 'otim 99999999' 'post' 'ping 1' \
    'setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3' \
    'go' '=ping 2' 'hint' 'bk' \
    'force' 'undo' 'undo' 'usermove f1b5' 'a7a6' 'go' '=ping 3' 'remove' 'ping 4' \
    'foo' 'e9e4' 'Ke2' \
    'force' 'setboard 8/8/8/8/8/8/8/8 w - - 0 1' 'e2e4' \
    'setboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1' '=go' \
    'force' 'setboard k7/8/2K5/8/8/8/8/7R w - - 0 1' '=go' \
    'new' 'level 40 5 0' 'sd 5' '=e4' 'ping 5' \
    'quit'
for want in '^feature ping=1 setboard=1' '^pong 2$' '^ 6 ' '^Hint: [a-h][1-8][a-h][1-8]$' '^ no book move$' \
    '^pong 4$' '^Error \(unknown command\): foo$' '^Illegal move: Ke2$' \
    '^tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1$' '^Illegal move: e2e4$' \
    '^ 1 100001 ' '^1-0 \{White mates\}' ' 100002 ' '^pong 5$'; do
    grep -q -E "$want" "$work/session2.linux64" || fail "the second version's session lacks a line matching $want"
done
[[ -s $work/session2-stderr.linux64 ]] && fail "the second version's session wrote to standard error"

# A UCI session's output without what differs between builds on purpose: the speed and time of
# each thinking line, and the largest Hash, which depends on the address width.
maskUci() {
    sed -E -e 's/ nps [0-9]+ time [0-9]+/ nps <nps> time <ms>/' -e 's/^(option name Hash type spin .* max )[0-9]+$/\1<largest>/'
}

echo "== thinking lines of twenty searches"
# UCI's thinking lines of a fixed-depth search give every iteration's depth, score, nodes and line;
# only the speed and the time differ between builds.
mapfile -t thinkingFens <"$repo/tests/cross/thinking_positions.txt"
thinkingLines=('uci' 'setoption name OwnBook value false')
for fen in "${thinkingFens[@]}"; do thinkingLines+=("position fen $fen" '=go depth 6'); done
compareSessions=0
playSession thinking '^bestmove ' "${thinkingLines[@]}" 'quit'
compareSessions=1
for t in "${runnable[@]}"; do
    maskUci <"$work/thinking.$t" >"$work/thinking-lines.$t"
    # A search that finds a mate may end before depth 6; the others report it.
    [[ $(grep -c '^info depth 6 .* pv ' "$work/thinking.$t") -ge 10 && $(grep -c '^bestmove ' "$work/thinking.$t") -eq 20 ]] ||
        fail "$t: twenty searches to depth 6 gave other than twenty moves, or few lines of depth 6"
done
compareAll thinking-lines

echo "== book moves for a fixed wall clock"
# The book's choice is seeded from the wall clock: the same reading draws the same book moves on
# every build. Two readings, each in a session of its own.
bookLines=('uci')
for moves in '' ' moves e2e4' ' moves d2d4' ' moves e2e4 c7c5' ' moves g1f3' ' moves e2e4 e7e5 g1f3'; do
    bookLines+=("position startpos$moves" '=go wtime 300000 btime 300000')
done
sessionBook=1
compareSessions=0
for reading in 1718000000123 1718000000999; do
    KESTROVE_WALL_CLOCK_AT_MS=$reading playSession "book-$reading" '^bestmove ' "${bookLines[@]}" 'quit'
    for t in "${runnable[@]}"; do maskUci <"$work/book-$reading.$t" >"$work/book-moves-$reading.$t"; done
    compareAll "book-moves-$reading"
    compareAll "book-$reading-stderr"
    [[ $(grep -c '^info string book move ' "$work/book-$reading.linux64") -ge 3 ]] ||
        fail "the session with the wall clock at $reading ms played few book moves"
done
compareSessions=1
sessionBook=0

echo "== searches with four threads"
# Several threads give no fixed tree, so each build is only checked to search and answer: every
# iteration reported up to the depth asked for, a move, and a clean exit.
engineArgs=(--threads 4)
compareSessions=0
playSession threads '^bestmove ' \
    'uci' 'setoption name OwnBook value false' \
    'position fen r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10' '=go depth 9' \
    'position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' '=go movetime 500' \
    'quit'
engineArgs=()
compareSessions=1
for t in "${runnable[@]}"; do
    for want in '^info depth 9 .* pv ' '^bestmove [a-h][1-8][a-h][1-8]' '^bestmove .*ponder'; do
        grep -q -E "$want" "$work/threads.$t" || fail "$t: the threaded searches lack a line matching $want"
    done
    [[ $(grep -c '^bestmove ' "$work/threads.$t") -eq 2 ]] || fail "$t: two searches with threads gave other than two moves"
done

echo "== table sizes"
# Tables below the default size have entries of their own: the same searches at 1, 2 and 16 MiB
# (and 256, above the default) must give the same trees in every build.
compareSessions=0
playSession hash '^bestmove ' \
    'uci' 'setoption name OwnBook value false' \
    'setoption name Hash value 1' \
    'position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' '=go depth 6' \
    'setoption name Hash value 3' 'position fen 8/P7/8/8/8/8/1k6/4K3 w - - 0 1' '=go depth 12' \
    'setoption name Hash value 16' 'ucinewgame' 'position startpos moves e2e4 c7c5' '=go depth 8' \
    'setoption name Hash value 256' 'position startpos' '=go depth 8' \
    'quit'
compareSessions=1
for t in "${runnable[@]}"; do
    maskUci <"$work/hash.$t" >"$work/hash-sizes.$t"
    for want in '^info string Hash 3 asked: two tables of 131072 entries, 2 MB, in use$' '^info depth 12 ' \
        '^info depth 8 '; do
        grep -q -E "$want" "$work/hash.$t" || fail "$t: the table-size session lacks a line matching $want"
    done
    [[ $(grep -c '^bestmove ' "$work/hash.$t") -eq 4 ]] || fail "$t: four searches gave other than four moves"
done
compareAll hash-sizes

# The largest size a build takes: a 32-bit process may not be able to map it, and then keeps its
# tables and says so; either way it searches on.
compareSessions=0
playSession hashlimit '^bestmove ' \
    'uci' 'setoption name OwnBook value false' 'setoption name Hash value 16' 'setoption name Hash value 2048' \
    'position startpos' '=go depth 6' 'quit'
compareSessions=1
for t in "${runnable[@]}"; do
    max=1048576
    [[ $t == *32 || $t == wasm ]] && max=2048
    grep -q "^option name Hash type spin default 128 min 1 max $max\$" "$work/hashlimit.$t" ||
        fail "$t: the Hash option does not range from 1 to $max"
    if grep -q '^info string Hash 2048 asked: no memory for it; two tables of 1048576 entries, 16 MB, stay in use$' \
        "$work/hashlimit.$t"; then
        echo "$t: Hash 2048 cannot be had, 16 MB stay in use"
    elif grep -q '^info string' "$work/hashlimit.$t"; then
        fail "$t: Hash 2048: $(grep '^info string' "$work/hashlimit.$t")"
    else
        echo "$t: Hash 2048 in use"
    fi
    grep -q '^bestmove [a-h][1-8][a-h][1-8]' "$work/hashlimit.$t" || fail "$t: no move after Hash 2048"
done

# ---------------------------------------------------------------------------------------------
echo "== unit and end-to-end tests on the 32-bit Linux build"
# GoogleTest is built from Debian's sources for -m32; the test suite then runs against the 32-bit
# engine with its own index rules. The match games against other engines are left out unless
# asked for: they test playing strength, which the comparisons above already tie to the 64-bit
# build.
tests32=$buildRoot/linux32-tests
gtest32=$buildRoot/googletest32
if [[ ! -d /usr/src/googletest ]]; then
    echo "not run: the GoogleTest sources are missing (Debian package googletest)"
    ((requireAll)) && fail "the 32-bit test suite was not run (--require-all): no GoogleTest sources"
elif [[ -z ${skipReason[linux32]:-} ]]; then
    if ((doBuild)); then
        if [[ ! -f $gtest32/prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
            { cmake -S /usr/src/googletest -B "$gtest32/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
                -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/linux-i686.cmake" -DCMAKE_INSTALL_PREFIX="$gtest32/prefix" &&
                cmake --build "$gtest32/build" -j"$jobs" && cmake --install "$gtest32/build"; } \
                >"$work/googletest32.log" 2>&1 || { tail -n 30 "$work/googletest32.log"; fail "GoogleTest for -m32 failed to build"; }
        fi
        { (cd "$repo" && cmake --preset linux32 -B "$tests32" -DKESTROVE_TESTS=ON -DCMAKE_PREFIX_PATH="$gtest32/prefix") &&
            cmake --build "$tests32" -j"$jobs"; } >"$work/tests32-build.log" 2>&1 ||
            { tail -n 30 "$work/tests32-build.log"; fail "the 32-bit test suite failed to build"; }
    fi
    if [[ -f $tests32/CTestTestfile.cmake ]]; then
        exclude=()
        ((all32)) || exclude=(-E '^e2e_xboard_match$')
        if (cd "$tests32" && ctest -j"$jobs" --output-on-failure "${exclude[@]}") >"$work/tests32.log" 2>&1; then
            echo "32-bit tests: $(grep -E 'tests passed' "$work/tests32.log")"
            if grep -q 'The following tests did not run' "$work/tests32.log"; then
                sed -n '/The following tests did not run/,/^$/p' "$work/tests32.log"
                ((requireAll)) && fail "32-bit tests were skipped (--require-all)"
            fi
        else
            grep -E -A3 'tests passed|The following tests FAILED' "$work/tests32.log" | head -n 30
            fail "32-bit unit or end-to-end tests failed"
        fi
    else
        fail "the 32-bit test suite is missing in $tests32"
    fi
fi

# ---------------------------------------------------------------------------------------------
echo "== the arm64 package"
# cpack makes the ARM build's Debian package as it makes the native one, and lintian must find
# no error and no warning in it either.
armDeb=''
if [[ -f $buildRoot/arm64/CMakeCache.txt ]]; then
    rm -f "$buildRoot"/arm64/kestrove_*_arm64.deb
    if (cd "$buildRoot/arm64" && cpack -G DEB) >"$work/cpack-arm64.log" 2>&1; then
        armDeb=$(ls "$buildRoot"/arm64/kestrove_*_arm64.deb 2>/dev/null | head -n 1)
    fi
    if [[ -z $armDeb ]]; then
        tail -n 20 "$work/cpack-arm64.log"
        fail "arm64: cpack made no arm64 package"
    else
        [[ $(dpkg-deb -f "$armDeb" Architecture) == arm64 ]] || fail "arm64: the package is not for arm64"
        dpkg-deb -c "$armDeb" >"$work/arm64-contents.txt"
        grep -q ' ./usr/games/kestrove2$' "$work/arm64-contents.txt" || fail "arm64: the package lacks usr/games/kestrove2"
        if command -v lintian >/dev/null; then
            lintian --fail-on error,warning "$armDeb" >"$work/lintian-arm64.txt" 2>&1 || fail "arm64: lintian"
            echo "arm64 package $(basename "$armDeb"), lintian:"
            sed 's/^/  /' "$work/lintian-arm64.txt"
        elif ((requireAll)); then
            fail "arm64: lintian is not installed (--require-all)"
        fi
    fi
fi

# ---------------------------------------------------------------------------------------------
echo "== bench speed (one run each, side by side)"
printf '%-10s %-16s %14s %10s\n' build program 'nodes/second' seconds
for t in "${runnable[@]}"; do
    printf '%-10s %-16s %14s %10s\n' "$t" "${program[$t]}" "${benchNps[$t]:-?}" "${benchSeconds[$t]:-?}"
done

echo "== summary"
for t in "${targets[@]}"; do
    if [[ -v runner[$t] ]]; then
        echo "  $t (${program[$t]}): ran; Bench: ${benchSignature[$t]:-none}"
    else
        echo "  $t (${program[$t]}): built, not run: ${skipReason[$t]}"
    fi
done
if ((${#failures[@]} > 0)); then
    echo "  ${#failures[@]} failure(s):"
    printf '    %s\n' "${failures[@]}"
    exit 1
fi
echo "  every build that ran agrees"
exit 0
