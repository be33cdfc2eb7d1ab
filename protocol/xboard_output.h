// SPDX-License-Identifier: GPL-3.0-or-later
// What both xboard dialects print the same way: game results, thinking lines and the statistics
// line after the engine's move.
#pragma once

#include "game/think.h"
#include "search/deepening.h"

// The result line of a game-ending code; nothing for a game that goes on.
void printResult(int code);

// The answer to a command that needs a position (command is its name) after a set-up the engine
// refused: until the next set-up or new game there is nothing to play or analyse, and a front end
// must not be left waiting for a move.
void printNoPosition(const char* command);

// One thinking line: depth, the score as given, centiseconds, nodes and the line of moves, each
// move followed by a blank.
void printThinkingLine(const IterationReport& report, int score, int castlingForm);

// The statistics of the search that chose the move, with the score as given (the classic dialect
// prints the search's own score after an empty line; the second one the score in the form of its
// thinking lines, with no empty line, which front ends of that version would show as a line).
void printStatistics(const ThinkResult& result, int score, int emptyLineFirst);
