#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: many games of the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer)
# against a Debian engine through xboard -noGUI, in each dialect, and a count of everything that
# went wrong. Not part of CI: it runs for as long as the games take.
#
#   tools/soak.sh [-n GAMES] [-j CONCURRENCY] [--tc MIN:SS] [--inc SECONDS] [--dialects LIST] [OPPONENT]
#
# GAMES per dialect (default 100); LIST is a comma-separated choice of protocol2, uci and classic
# (default protocol2,uci); OPPONENT is the xboard command of the other engine (default
# "hoichess -x"). Prints, per dialect, the games played and every abnormal ending (illegal moves,
# crashes, time losses, forfeits, unfinished games) as tools/match.py reports them, and the
# sanitizer reports found; exits 1 when there was any of either. The engine is built in build/soak.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
games=100
jobs=2
tc=0:10
inc=0.1
dialects=protocol2,uci
opponent="hoichess -x"
while [ $# -gt 0 ]; do
  case $1 in
    -n) games=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --tc) tc=$2; shift 2 ;;
    --inc) inc=$2; shift 2 ;;
    --dialects) dialects=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "soak: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) opponent=$1; shift ;;
  esac
done
case $games$jobs in *[!0-9]*) echo "soak: GAMES and CONCURRENCY are numbers" >&2; exit 2 ;; esac

# The sanitizers over optimised code (and its assertions kept): the unoptimised sanitizer build of
# the debug preset searches about 0.5 M nodes a second, so it notices input and its clock only
# every 0.15 s or so, and at fast time controls it loses games on time that the released engine
# does not.
engine=$root/build/soak/kestrove2
(cmake -S "$root" -B "$root/build/soak" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
  -DKESTROVE_SANITIZE=ON -DKESTROVE_TESTS=OFF >/dev/null && cmake --build "$root/build/soak" -j2 --target kestrove2 >/dev/null) || exit 1
export PATH=$PATH:/usr/games
top=$(mktemp -d "${TMPDIR:-/tmp}/kestrove-soak.XXXXXX")
echo "soak: $games games per dialect ($dialects) against $opponent at $tc+$inc; files in $top"

status=0
IFS=, read -r -a chosen <<<"$dialects"
for dialect in "${chosen[@]}"; do
  case $dialect in
    protocol2) options=() ;;
    classic) options=(--engine-protocol 1) ;;
    uci) options=(--engine-uci) ;;
    *) echo "soak: no dialect $dialect" >&2; exit 2 ;;
  esac
  dir=$top/$dialect
  mkdir -p "$dir/sanitizer"
  # Each report goes to a file of its own, so none is lost in xboard's log.
  ASAN_OPTIONS="log_path=$dir/sanitizer/asan:detect_leaks=0" UBSAN_OPTIONS="log_path=$dir/sanitizer/ubsan:print_stacktrace=1" \
    python3 "$root/tools/match.py" -n "$games" -j "$jobs" --tc "$tc" --inc "$inc" --engine "$engine" \
    --dir "$dir" "${options[@]}" "$opponent" >"$dir/match.txt" 2>&1
  played=$(grep -c '^game ' "$dir/match.txt")
  abnormal=$(sed -n 's/^Abnormal endings: //p' "$dir/match.txt")
  reports=$(find "$dir/sanitizer" -type f | wc -l)
  echo "== $dialect: $played games, abnormal endings: ${abnormal:-?}, sanitizer reports: $reports"
  grep -E '^(Score|Elo|Unfinished)' "$dir/match.txt" | sed 's/^/   /'
  sed -n '/^Abnormal endings: [1-9]/,$p' "$dir/match.txt" | tail -n +2 | sed 's/^/   /'
  find "$dir/sanitizer" -type f -exec sh -c 'echo "   $1:"; head -n 5 "$1" | sed "s/^/     /"' _ {} \;
  if [ "${abnormal:-?}" != none ] || [ "$reports" -ne 0 ]; then status=1; fi
done
exit "$status"
