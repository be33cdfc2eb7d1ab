// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI dialect: the front end sets up each position with "position" and asks for a move with
// "go"; the engine answers with "info" lines and "bestmove".
#pragma once

#include <cstdint>

#include "board/types.h"
#include "game/gameline.h"
#include "game/timebudget.h"
#include "moves/movegen.h"
#include "protocol/uciclock.h"

// Where a session's lines come from: standard input, or a test's script.
struct UciInput {
    int (*pending)();                      // non-zero when a line or the end of input waits
    int (*readLine)(char* buf, int size);  // as readInputLine: 0 at the end of input
};

// Characters of the longest line a session takes whole, line end and zero included; a longer
// line is read past and refused.
inline constexpr int UciLineSize = GameLineTextSize + 2;
int uciLineSize();

// A whole UCI session whose first line (the line that chose the dialect, read as UCI reads its
// lines) has been read already; lines come from standard input. Returns the exit status.
int runUci(const char* firstLine);

// 1 while a UCI session runs (also one that a session begun in the xboard dialect handed over).
int uciSessionRunning();

// The same session with its lines from input. The dialect's options start from their defaults.
int runUciSession(const char* firstLine, const UciInput& input);

// What the words of a "go" line ask of a search of the current position.
struct UciGoPlan {
    SearchClock clock;  // with "ponder": pondering, its limits apply from the ponderhit on
    int useBook;
    int ponder;       // the answer waits for "ponderhit" or "stop"
    int infinite;     // the answer waits for "stop"
    int playsGame;    // a clock or pondering: one best line, whatever MultiPV asks for analysis
    int searchmoves;  // a list of moves was given: only those are searched
    int excludedCount;          // the legal moves the list leaves out
    Move excluded[MaxMoves];
    int unknownCount;           // words of the list that name no legal move here
    char unknown[64];           // those words, joined by blanks and cut to fit
};

// The plan of a "go" in the game whose earlier clocks clocks holds; the clock of this one is noted
// in it. Without an increment in the line, or with a smaller one, the budget takes the increment
// the game's clocks have shown. ownBook 0 keeps the book from answering.
UciGoPlan planGo(const char* words, int ownBook, UciClockHistory& clocks);
