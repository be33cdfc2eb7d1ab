// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the second xboard dialect that its command table and its searches share: the
// dialect's state, the lines read while a search runs, and what is known of the running search.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "moves/movegen.h"

inline constexpr int Protocol2LineSize = 255;  // 254 characters, line end included, and the zero

struct Protocol2State {
    int chosen;
    int analysing;        // analysis mode: the engine searches the position and never moves
    int analysisPending;  // the analysis search is to start (again) on the current position
    int ponderPending;    // the engine is to ponder while the opponent is on move
    int gameEnded;        // the last game move ended the game, or the engine found no move
    Move expectedReply;   // the second move of the engine's last line: a hint for the opponent
    std::uint64_t expectedReplyKey;  // the position it is a reply in
    // The root moves "exclude" has taken out of the analysis of the current position (distinct and
    // legal there); a new position brings every move back.
    int excludedCount;
    Move excluded[MaxMoves];
};

extern Protocol2State xboard2;

enum SearchKind : int { NoSearch, OwnMoveSearch, PonderSearch, AnalysisSearch };

// What a line that arrives while a search runs does to it. A line that keeps the search going is
// executed at once while pondering or analysing (when no line waits before it), and after the
// move while the engine thinks on its own move.
enum LineEffect : int { KeepSearching = 0, MoveNow = 1, StopSearch = 2 };

LineEffect effectDuring(SearchKind kind, const char* line);

// The lines that arrived during a search and wait for it to end, in order of arrival.
inline constexpr int QueuedLinesMax = 64;
struct LineQueue {
    char lines[QueuedLinesMax][Protocol2LineSize];
    int first;
    int count;
    int endOfInput;  // the input ended after these lines
};

extern LineQueue pendingLines;

// What is known of the running search, and of the last one.
struct LiveSearch {
    int kind;             // SearchKind
    int stop;             // a LineEffect: how the lines read so far want the search to end
    int scoreSign;        // 1, or -1 when the score of the side to move is the opponent's
    std::uint64_t rootKey;
    int rootPlyClock;
    Move best;            // the first move of the last line reported; 0 before the first
    int rootMoveCount;
    Move rootMoves[MaxMoves];
    std::uint64_t childKeys[MaxMoves];  // the position after each root move
    // The last finished search, for a status line after it.
    int lastElapsedMs;
    std::uint64_t lastNodes;
    int lastDepth;
};

extern LiveSearch live;

// How the dialect writes castling: in letters (O-O, O-O-O) in Chess960, as the king's move otherwise.
int protocol2CastlingForm();

// A search score as thinking lines show it: centipawns, or a mate as 100000 plus the moves to mate
// (minus that when mated), the form xboard shows as "#N".
int protocol2Score(int score);

// Checks for input during a search: reads the lines that arrived, executes or queues them, and
// returns non-zero when the search has to end.
bool pollDuringSearch(void* context);

// "stat01: time nodes depth moves-left moves-total [move]" of the running or the last search.
void printSearchStatus();

// The hint for the position (or for the running search's), 0 when there is none.
Move hintMove();
