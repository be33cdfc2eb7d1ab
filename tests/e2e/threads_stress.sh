#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Searches with eight threads, stopped every way a front end stops them, in UCI and protocol 2:
# no hang, one answer per search, no move in analysis, a clean exit (see threads_stress.py).
# KESTROVE_STRESS_SEARCHES sets the number of searches per dialect (the sanitizer runs take fewer).
engine=${1:?usage: threads_stress.sh ENGINE [PERFT BENCH]}
exec python3 "$(dirname "$0")/threads_stress.py" "$engine" "${KESTROVE_STRESS_SEARCHES:-400}" 8
