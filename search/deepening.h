// SPDX-License-Identifier: GPL-3.0-or-later
// Iterative deepening: the search run one ply deeper at a time until a limit, a mate or the caller
// ends it. It prints nothing; each finished iteration is handed to the caller's report hook.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/search.h"

// The deepest iteration the per-ply tables can hold.
inline constexpr int DeepestIteration = MaxSearchPly - 1;

struct IterationReport {
    int depth;
    int score;  // from the side to move's point of view
    std::uint64_t nodes;  // search and capture-search nodes so far
    int elapsedMs;
    const int* pv;  // the root line, pvLength moves
    int pvLength;
    int line;   // 1 for the best line, k for the best whose first move none of lines 1 to k - 1 has
    int lines;  // the lines each iteration looks for
};

using IterationHook = void (*)(const IterationReport& report, void* context);

struct DeepeningLimits {
    int maxDepth;  // deepest iteration; values above DeepestIteration are held to it
    std::uint64_t softLimitMs;
    std::uint64_t hardLimitMs;
    std::uint64_t nodeLimit;  // 0: none
    StopPoll stopPoll;        // null: none
    void* stopContext;
    IterationHook report;  // null: none
    void* reportContext;
    // Deepening always ends once the side to move mates within the iteration's depth. With this
    // set it ends as well once the side to move is mated within it: no deeper iteration can change
    // such a line. For searches that play no move and would only repeat the line at every further
    // depth (pondering, analysis); the engine's own search goes on looking for the longest defence.
    int stopWhenMated;
    // Read the clock every 1024 nodes instead of at every poll, so that the search ends within a
    // fraction of a millisecond of its limit rather than within a poll interval (65536 nodes, some
    // 15 to 40 ms).
    int fineClock;
    // Poll every 4096 nodes, so that a line that stops the search (the opponent's move while
    // pondering, a ponderhit) is seen within a millisecond or so. For searches that begin with no
    // line waiting: a session whose lines all wait from the start has them read at the usual
    // first poll, and searches node for node as it always has.
    int finePolls;
    // Searches of this root at once, this one included: the main search starts helpers when above
    // 1. A helper searches with its main search's limits, changed only where it must differ
    // (threads.h, startHelpers), so that a new setting reaches the helpers as it is.
    int threads;
    int helperIndex;  // 0 for the search that decides and reports, else the number of a helper
    int lines;        // best lines each iteration finds, one root pass each; 0 or 1: one
    // For searches that ask for several threads or lines, and so leave the one-line tree anyway:
    // guard the tree against blowing up (see SearchState: extensions only within the iteration's
    // depth of the root, table moves of shallow nodes only into free slots), store the lines of
    // the last iteration before each pass, and find several lines in one pass.
    int guarded;
    const Move* excluded;  // root moves not to search (legal and distinct), excludedCount of them;
    int excludedCount;     // at least one legal root move must be left
};

struct DeepeningResult {
    Move bestMove;  // the root line's first move; 0 when no iteration produced a line
    int score;      // the score of the deepest iteration reported
    int depth;      // that iteration, 0 when none was
    int elapsedMs;  // at the end of the last iteration
    int pvLength;   // the line of the last iteration reported
    Move pv[MaxSearchPly];
};

// Searches the position of s.board: resets the counters, sets the limits (measured from
// s.searchStartMs, which the caller sets) and deepens from depth 1. The root line stays in
// s.pvTable[0].
DeepeningResult iterativeDeepening(SearchState& s, const DeepeningLimits& limits);

// Milliseconds since s.searchStartMs.
int searchElapsedMs(const SearchState& s);

// Deepening to a fixed depth with no time limit, no caller to stop it and no report, from a
// fresh start of the clock: what the bench and the tests measure. Returns the last score.
int searchToDepth(SearchState& s, int depth);
