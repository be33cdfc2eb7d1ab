# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the end-to-end scripts that drive xboard's window: a virtual X server with a
# window manager (which gives the board window the keyboard focus), xboard with a debug log, and
# moves and keys typed into the board window with xdotool. Source it after setting engine=<path>;
# then call gui_run with the name of a function that does the test inside the X session.
#
# xboard 4.9.1 facts this relies on: typing a letter with the board focused opens its "Type a
# move" box, so "e2e4" and Return enter a move; its debug log has one line per message, such as
# "3103 >first : e2e4" and "3178 <first :  1     1      0        25  e7e6 ".

set -u
find_tool() { command -v "$1" 2>/dev/null || { [ -x "/usr/games/$1" ] && echo "/usr/games/$1"; } || true; }
gui_missing=
for tool in xboard xvfb-run xdotool openbox; do
  [ -n "$(find_tool "$tool")" ] || gui_missing="$gui_missing $tool"
done
if [ -n "$gui_missing" ]; then
  echo "$(basename "$0" .sh): skipped: needs$gui_missing"
  exit 77
fi
export PATH="$PATH:/usr/games"

engine=$(readlink -f "$engine")
work=$(mktemp -d /tmp/kestrove-gui.XXXXXX)
mkdir -p "$work/engine" "$work/bin"
# xboard splits its engine command at blanks: a link with a blank-free path.
ln -s "$engine" "$work/bin/engine"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lines of xboard's debug log that match the pattern.
log_count() { local n; n=$(grep -caE "$1" "$work/debug.log" 2>/dev/null); echo "${n:-0}"; }
# Waits until more than $2 lines of the debug log match $1, at most $3 seconds (a hang guard).
log_wait() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    [ "$(log_count "$1")" -gt "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
thinking='<first : +[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+  '

# The board window, not the Engine Output window: its title is "xboard..." or "... vs. ...".
board_window() {
  local w
  for w in $(xdotool search --onlyvisible --class xboard); do
    case "$(xdotool getwindowname "$w")" in xboard* | *vs.*) echo "$w" ;; esac
  done | tail -1
}
type_move() {
  xdotool windowactivate --sync "$(board_window)" 2>/dev/null
  xdotool type --delay 50 "$1"
  sleep 0.3
  xdotool key Return
}
press() { xdotool key --window "$(board_window)" "$1"; }

# Starts the window manager and xboard with our engine and the given options, runs the function,
# then quits xboard. Call through gui_run.
gui_session() {
  local test=$1
  shift
  openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  HOME="$work" xboard -fcp "$work/bin/engine" -fd "$work/engine" -debugMode true \
    -nameOfDebugFile "$work/debug.log" -saveSettingsOnExit false -soundProgram "" \
    -popupMoveErrors false "$@" >"$work/xboard.out" 2>&1 &
  local xb=$!
  "$test"
  local result=$?
  press ctrl+q 2>/dev/null
  sleep 1
  kill "$xb" "$wm" 2>/dev/null
  wait "$xb" 2>/dev/null
  return $result
}

# Runs gui_session inside a virtual X server; this file's functions travel in the command text,
# since xvfb-run is a POSIX shell script that drops exported functions.
gui_run() {
  timeout -k 5 240 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    "$(declare -f log_count log_wait board_window type_move press gui_session fail "$1"); \
     work='$work'; thinking='$thinking'; failures=0; gui_session \"\$@\"; exit \$(( failures + \$? ))" \
    gui_session "$@"
}

gui_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; files kept in $work"
    echo "--- end of the debug log"; tail -n 40 "$work/debug.log" 2>/dev/null
    exit 1
  fi
  rm -rf "$work"
  echo "all checks passed"
  exit 0
}
