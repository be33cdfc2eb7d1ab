// SPDX-License-Identifier: GPL-3.0-or-later
// The think driver: choosing the engine's move from the book or by deepening the search, and
// playing it; also the search on the opponent's time.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "game/timebudget.h"
#include "search/deepening.h"

struct ThinkRequest {
    SearchClock clock;        // the time, depth and nodes the search may take (searchLimits)
    int useBook;              // take the book's move while the book is in use
    StopPoll stopPoll;        // asked during the search whether to stop; null: never
    void* stopContext;
    IterationHook report;  // told of every finished iteration; null: nobody
    void* reportContext;
    int stopWhenMated;     // also end once the side to move is proved mated (DeepeningLimits)
    // Best lines each iteration finds; 0 or 1: one. Several are reported as one set per
    // iteration, best first (linesets.h), and the move is the first line's of the last set.
    int lines;
    int completeCutSets;  // with several lines: a set cut short is completed with earlier lines
    const Move* excluded;  // root moves not to search, excludedCount of them; with any, no book move
    int excludedCount;
    int pondering;     // a search on the opponent's time whose move is not played
    int fullStrength;  // search at full strength whatever level the settings ask for (analysis)
    int inputWaiting;  // lines from the front end already wait as the search begins
};

struct ThinkResult {
    Move move;        // the chosen move; 0 when the side to move has none
    int fromBook;
    int moveNumber;   // the number of the move in the game, as printed before it
    int score;        // of the last iteration reported; 0 for a book move
    int depth;        // that iteration; 0 for a book move
    std::uint64_t nodes;
    std::uint64_t quiescenceNodes;
    std::uint32_t evals;
    int elapsedMs;
    int pvLength;     // the line of the last iteration reported (the book move alone for a book move)
    Move pv[MaxSearchPly];
};

// Chooses a move for the side to move without playing it. Returns 0, with result.move 0, when the
// side to move has no legal move, or none that the request leaves in (nothing is searched); else 1.
// Below full strength (the settings' level, unless the request asks for full strength) the search
// has the level's node budget and one thread, and the move is the level's choice among its best
// lines, with the line, score and depth of that choice in the result; that line is reported once
// more when it is not the one reported last, so that a front end shows the line of the move. A
// pondering request then searches nothing and returns the first legal move, since what it would
// leave in the tables would make the next search stronger than the level. A level's move found
// before the time its clock holds it back for waits until then (waitForMoveTime) unless the stop
// poll asks for it.
int chooseMove(const ThinkRequest& request, ThinkResult& result);

// The clock the game's settings give, as the xboard dialects keep them: the engine's clock or a
// fixed time per move, and the depth limit; when pondering, a clock that lasts until input
// arrives, the depth limit or a mate ends the search. The classic dialect marks it its own.
SearchClock gameClock(int pondering);

// The request think makes: the game's clock and depth, the book, and the caller's hooks.
ThinkRequest gameThinkRequest(int pondering, StopPoll stopPoll, IterationHook report, void* context);

// The opponent has played the move the search of a pondering clock (SearchClock.ponder) was on:
// from now on the search has the limits of its clock, counted from its start, so that the time
// it pondered counts toward the move. Also after that search has ended, for waitForMoveTime.
// Returns 1 when the search has pondered past its soft limit already: it is to stop and move now.
int ponderhit();

// A level's move waits until the time its limits hold it back for (TimeLimits.holdMs, from the
// start of the last chooseMove), asking stopPoll (null: nobody) every millisecond or so whether to
// play it at once. Returns at once when there is nothing to wait for. chooseMove waits so itself;
// a dialect calls it again after a ponderhit that came once the search had ended.
void waitForMoveTime(StopPoll stopPoll, void* context);

// How far the running search (or the last one) has got, for a front end's status line: the
// dialects read a search only through this.
struct SearchProgress {
    std::uint64_t nodes;  // search and capture-search nodes, the helpers' included
    int elapsedMs;
    int depth;  // the iteration in progress
    // The search key of the position after the root move the search is in (the first ply's);
    // before the search has gone that deep, a key of no root move.
    std::uint64_t childKey;
    // The root moves in the order the search takes them in this iteration (as generated until it
    // has ordered them); as many as the root has legal moves.
    const Move* rootMoves;
};
SearchProgress searchProgress();

// As a new game does: the tables and the move-ordering memory are emptied, so that the next
// search of a position repeats the first one exactly.
void forgetSearches();

