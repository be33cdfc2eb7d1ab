// SPDX-License-Identifier: GPL-3.0-or-later
// The xboard dialect: the command reader, the replies and search output it prints, and the main
// loop that decides between thinking, pondering and reading.
#pragma once

#include "protocol/loopcode.h"

struct EngineOptions;

// Executes one line already read (line end included, as read); returns the loop code (LoopCode):
// LoopQuit, LoopContinue, or the GameResult of a move it played.
int executeCommand(char* line);
// Reads and executes one line; the same codes. The end of input counts as "quit".
int readCommand();
// Runs the loop from a given loop code (that of the line executed last) until "quit".
void mainLoop(int loopResult = LoopContinue);
// The engine's turn: think, print the thinking lines, the move and its statistics, play the move.
// Returns the move's GameResult, or LoopContinue when the side to move has no legal move.
int thinkAndPlay();
// A search on the opponent's time with its thinking lines, until input arrives; returns
// LoopContinue.
int ponder();
// Sets up the position of a FEN text as "setboard" and the command line's -sd take it, as a new
// game; returns 0 when the engine cannot play from it.
int setUpClassicPosition(const char* fen);
// The dialect's own start-up: a new game with the book, then the command line's "-sd [DEPTH [FEN]]".
void startXboard(const EngineOptions& options);
// A whole xboard session whose first line has been read already; returns the exit status. While
// every line so far was one the dialect could not use (an unknown command, no legal move), a line
// that asks for UCI hands the rest of the session to the UCI dialect, that line first.
int runXboard(const EngineOptions& options, char* firstLine);
