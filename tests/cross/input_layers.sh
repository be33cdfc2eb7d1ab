#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Feeds standard input to the platform probe (platform_probe.cpp built against one platform layer)
# through a pipe, one piece at a time, and checks what the layer reports after each piece: lines
# and their pieces, pending input (also text already read into the layer's buffer), the end of
# input and the clock.
# Usage: input_layers.sh windows|posix <probe command...>
#   windows: the layer reads a text stream, so CR LF arrives as LF.
#   posix:   bytes arrive unchanged.
set -u
mode=$1
shift
if [[ $mode != windows && $mode != posix ]]; then
    echo "usage: $0 windows|posix <probe command...>" >&2
    exit 2
fi

x254=$(printf 'x%.0s' $(seq 254))
long=$(printf 'x%.0s' $(seq 5000))
if [[ $mode == windows ]]; then crlf='\n'; else crlf='\r\n'; fi

# One row per exchange: what the script writes (printf format; CLOSE ends the input; a leading
# "SLEEP " waits a moment first so that the layer has already read what came before), the probe
# steps run for it, and the lines the probe must print for those steps.
writes=()
steps=()
expects=()
row() { writes+=("$1"); steps+=("$2"); expects+=("$3"); }

row '' 'p c k t' $'pending 0\nclock ok\nclock steady\nwall clock ok'
row 'xboard\nsd 6\n' 'w r255 p r255 p' $'pending 1\nline xboard\\n\npending 1\nline sd 6\\n\npending 0'
row 'abcdefghij\nkl\n' 'w r5 r5 p' $'pending 1\nline abcd\nline kl\\n\npending 0'
row 'go\r\n' 'w r255 p' "pending 1"$'\n'"line go${crlf}"$'\npending 0'
# A carriage return alone ends a line too, at once when nothing has arrived behind it. A line feed
# right behind it belongs to the same line end, also when it arrives later: it is then neither
# pending input nor an empty line.
row 'uci\risready\r' 'w p r255 r255 p' $'pending 1\npending 1\nline uci\\r\nline isready\\r\npending 0'
row 'SLEEP \n' 'p' 'pending 0'
row 'go\n' 'w r255 p' $'pending 1\nline go\\n\npending 0'
row 'a\r\nb\rc\n\r\n' 'w r255 r255 r255 r255 p' "pending 1"$'\n'"line a${crlf}"$'\nline b\\r\nline c\\n\n'"line ${crlf}"$'\npending 0'
# A line far longer than the buffer, and than one read, comes back once, cut to size - 1; the rest
# of it is dropped.
row "${long}quit\\ngo\\n" 'w r255 r255 p' "pending 1"$'\n'"line $x254"$'\nline go\\n\npending 0'
# The last line may lack its line end; after the end every read reports it and input counts as
# pending, so that a running search stops and the reader meets the end.
row 'x\r' 'w' 'pending 1'
row 'CLOSE' 'r255 r255 p r255' $'line x\\r\nend\npending 1\nend'

allSteps=()
for s in "${steps[@]}"; do
    read -r -a parts <<<"$s"
    allSteps+=("${parts[@]}")
done

coproc PROBE { "$@" "${allSteps[@]}" 2>&1; }
# Bash closes a coprocess's own descriptors as soon as it has exited, even with its last lines
# still unread in the pipe: read them through a copy of our own.
exec {probeOut}<&"${PROBE[0]}"
probeIn=${PROBE[1]}

failed=0
for i in "${!writes[@]}"; do
    w=${writes[$i]}
    if [[ $w == CLOSE ]]; then
        sleep 0.2
        eval "exec ${probeIn}>&-"
    elif [[ -n $w ]]; then
        if [[ $w == SLEEP\ * ]]; then
            sleep 0.2
            w=${w#SLEEP }
        fi
        # shellcheck disable=SC2059
        printf "$w" >&"$probeIn"
    fi
    got=()
    mapfile -t want <<<"${expects[$i]}"
    for _ in "${want[@]}"; do
        line=''
        if ! IFS= read -r -t 60 line <&"$probeOut"; then
            got+=("<no output>")
            break
        fi
        got+=("${line%$'\r'}")
    done
    if [[ "${got[*]}" != "${want[*]}" ]]; then
        echo "FAIL [$mode] exchange $((i + 1)) (wrote '${w:0:40}', steps '${steps[$i]:0:40}...'):"
        diff <(printf '%s\n' "${want[@]}") <(printf '%s\n' "${got[@]}") | head -20
        failed=1
        break
    fi
done
if [[ ${PROBE_PID:-} ]]; then
    [[ $failed == 1 ]] && kill "$PROBE_PID" 2>/dev/null
    wait "$PROBE_PID" 2>/dev/null
fi
# Input that is closed before the first look: the test reports input pending at once (on Windows
# through the failed peek of a closed pipe), before anything has been read.
if [[ $failed == 0 ]]; then
    closedGot=$("$@" p r255 p </dev/null 2>&1 | tr -d '\r')
    closedWant=$'pending 1\nend\npending 1'
    if [[ $closedGot != "$closedWant" ]]; then
        echo "FAIL [$mode] input closed at start:"
        diff <(echo "$closedWant") <(echo "$closedGot")
        failed=1
    fi
fi
if [[ $failed == 0 ]]; then
    echo "ok [$mode] platform input layer: $((${#writes[@]} + 1)) exchanges"
fi
exit $failed
