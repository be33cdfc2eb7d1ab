// SPDX-License-Identifier: GPL-3.0-or-later
// What both xboard dialects print the same way: game results, thinking lines and the statistics
// line after the engine's move.
#pragma once

#include "game/think.h"
#include "search/deepening.h"

// The result line of a game-ending code; nothing for a game that goes on.
void printResult(int code);

// One thinking line: depth, the score as given, centiseconds, nodes and the line of moves, each
// move followed by a blank.
void printThinkingLine(const IterationReport& report, int score);

// The statistics of the search that chose the move, after an empty line.
void printStatistics(const ThinkResult& result);
