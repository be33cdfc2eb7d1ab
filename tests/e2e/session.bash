# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the end-to-end scripts: they drive the real engine through pipes from an
# empty working directory (so no opening book is read) and compare what it prints.
# Source it after setting engine=<path of the engine>.

set -u

# The name and version the engine gives in every dialect, from the version's one home.
engine_name="Kestrove $(sed -nE 's/^#define KESTROVE_VERSION "([0-9.]+)"$/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../protocol/version.h") RV"
engine=$(realpath "$engine")
# The largest Hash in MiB the engine takes: a 32-bit build can map far less, and so can the
# WebAssembly build (run by its kestrove2-node starter).
if [ "$(od -An -t x1 -j4 -N1 "$engine" | tr -d ' ')" = 01 ] || [[ $engine == *-node ]]; then
  hash_max=2048
else
  hash_max=1048576
fi
work=$(mktemp -d)
trap 'cleanup' EXIT
cd "$work" || exit 1
failures=0
engine_pid=

cleanup() {
  if [ -n "$engine_pid" ] && kill -0 "$engine_pid" 2>/dev/null; then
    kill "$engine_pid" 2>/dev/null
  fi
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish_script() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# One whole session: the commands go in at once, the engine runs to "quit" or end of input.
# Leaves standard output in out.txt, standard error in err.txt and the exit status in $status.
run_session() {
  printf '%b' "$1" | timeout 60 "$engine" "${@:2}" >out.txt 2>err.txt
  status=$?
}

# Compares a file with the expected text, showing both on a difference.
expect_file() {
  local file=$1 expected=$2 what=$3
  if [ "$(cat "$file"; echo x)" != "$(printf '%b' "$expected"; echo x)" ]; then
    fail "$what"
    echo "--- expected"; printf '%b' "$expected" | cat -A
    echo "--- got"; cat -A "$file"
  fi
}

expect_match() {
  local file=$1 pattern=$2 what=$3
  grep -Eq -- "$pattern" "$file" || { fail "$what: no line matches /$pattern/"; cat "$file"; }
}

expect_no_match() {
  local file=$1 pattern=$2 what=$3
  if grep -Eq -- "$pattern" "$file"; then
    fail "$what: a line matches /$pattern/"
    cat "$file"
  fi
}

# An interactive session: the engine reads from a pipe that stays open until close_input.
start_engine() {
  rm -f in.fifo out.txt err.txt
  mkfifo in.fifo
  "$engine" "$@" <in.fifo >out.txt 2>err.txt &
  engine_pid=$!
  exec 3>in.fifo
}

send() { printf '%b' "$1" >&3; }

close_input() { exec 3>&-; }

# Waits until the output matches the pattern, at most the given seconds (a guard against a hang,
# not a speed check). Returns 1 when it never matches.
wait_for() {
  local pattern=$1 seconds=${2:-30} i
  for ((i = 0; i < seconds * 20; i++)); do
    grep -Eq -- "$pattern" out.txt && return 0
    sleep 0.05
  done
  return 1
}

# Runs the command until it succeeds, at most the given seconds; returns 1 when it never does.
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Waits for the engine to exit, at most the given seconds; sets $status (124 on a hang).
wait_exit() {
  local seconds=${1:-30} i
  for ((i = 0; i < seconds * 20; i++)); do
    if ! kill -0 "$engine_pid" 2>/dev/null; then
      wait "$engine_pid"
      status=$?
      engine_pid=
      return 0
    fi
    sleep 0.05
  done
  kill "$engine_pid" 2>/dev/null
  wait "$engine_pid" 2>/dev/null
  engine_pid=
  status=124
  return 1
}

# Processor time (user + system, in clock ticks) the running engine has used so far.
engine_cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$engine_pid/stat"
}

# Regular expressions for the search output.
move_re='[a-h][1-8][a-h][1-8][qrbn]?'
thinking_re="^ ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  ($move_re )+\$"
stats_re='^kibitz W: -?[0-9]+ Nodes: [0-9]+ QNodes: [0-9]+ Evals: [0-9]+ cs: [0-9]+ knps: [0-9]+$'
