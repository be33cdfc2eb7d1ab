// SPDX-License-Identifier: GPL-3.0-or-later
// The principal-variation search and the record of one search thread, which it shares with its
// deepening loop.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "moves/movegen.h"

inline constexpr int MaxSearchPly = 64;
inline constexpr int KillerSlots = 128;
inline constexpr int HistorySlots = 4096;
// History is kept by the from and to squares of a move, the low twelve bits of its word.
constexpr int historyIndex(Move m) { return m & (HistorySlots - 1); }

// Asked every few thousand nodes whether the search must stop for a reason of the caller's (input
// from the front end, say); true stops it. context is the caller's own.
using StopPoll = bool (*)(void* context);

// The move-ordering memory, which stays from one search to the next and follows the game's moves.
struct SearchMemory {
    int killerMoves[KillerSlots];
    int historyCounts[HistorySlots];
};

// The most lines one root pass of a guarded search looks for at once.
inline constexpr int MaxRootLines = 64;
// A line the root found: its score and moves, the first the root move.
struct RootLine {
    int score;
    int length;
    Move pv[MaxSearchPly];
};

// Everything one search thread owns and changes while it runs: its own copy of the position, its
// move lists, evaluation caches, counters, limits, principal variations and ordering memory. Each
// search thread has one; what the threads share is the engine record's (engine.h). Zeroed, a
// record is ready for a search once its board is set.
struct SearchState {
    BoardState board;
    Move moveStack[MaxPly][MaxMoves];  // the move list of each ply
    EvalState eval;

    // Counters and limits of the current search, reset by every deepening.
    std::uint64_t nodeCount;
    std::uint64_t quiescenceNodeCount;
    int searchStopped;
    int scoreDropped;  // the root's first move fell well below the last iteration: take more time
    std::uint64_t searchStartMs;
    std::uint64_t softLimitMs;  // elapsed milliseconds after which a search with a steady score stops
    std::uint64_t hardLimitMs;  // elapsed milliseconds after which any search stops
    std::uint64_t nodeLimit;    // search and capture-search nodes after which the search stops
    std::uint64_t pollMask;     // the poll (and the node budget of helpers) is asked when the node count's masked bits are 0
    std::uint64_t clockMask;    // the clock likewise; its bits are among pollMask's, so that it is read at every poll too
    int iterationDepth;
    int iterationScores[MaxSearchPly];
    StopPoll stopPoll;  // null: only the limits stop the search
    void* stopContext;
    // A search that leaves the one-line tree anyway (several threads or lines) guards it with
    // these; 0 in both keeps the one-line rules. Checks and forced replies are extended only for
    // moves made at plies below extensionPlies: a path the one-line search never takes can
    // otherwise run to the last ply at full depth. Nodes of less remaining depth than
    // moveStoreDepth store a table move only where it replaces no other position's: the flood of
    // shallow ones, from every thread, would otherwise replace the moves of the deep nodes faster
    // than they are searched again.
    int extensionPlies;
    int moveStoreDepth;
    int helperCount;  // helper threads searching the same root, whose nodes count toward nodeLimit
    int sharedSearch;  // other threads search the same root at the same time
    // A shared search for one line leaves an iteration another thread has completed (or a deeper
    // one), setting iterationTaken, to go on from there; a search for several lines has its own.
    int followsOthers;
    int iterationTaken;
    // Root moves the root node leaves out: first the ones the caller excluded, then, with several
    // lines, the first moves of the lines already found in this iteration.
    Move rootSkip[MaxMoves];
    int rootExcludedCount;
    int rootSkipCount;
    // The root move a pass is expected to search first (the best of the pass before), and whether
    // its search has been completed: a pass that is stopped before that may have taken a weaker
    // move as its best, whose line then does not count.
    Move rootGuard;
    int rootGuardDone;
    // The lines of the last pass of searchRootLines, best first.
    RootLine rootLines[MaxRootLines];
    int rootLineCount;
    unsigned historyVersion;  // counts the changes to the history, so that a node knows when its keys are stale

    // What stays from one search to the next: the principal variations and the move-ordering memory.
    int pvTable[MaxSearchPly][MaxSearchPly];
    int pvLength[MaxSearchPly];
    SearchMemory memory;
};

// Whether the root leaves this move out in the current pass (rootSkip, rootSkipCount).
bool rootSkips(const SearchState& s, Move move);

int search(SearchState& s, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
           int nullAllowed);

// The root of a guarded search for several lines, searched in one pass: the moves of first (the
// last iteration's lines, best first) come first and the others in the usual order. Until lines
// moves have a score each is searched with the open window; after that a move is tried with the
// null window at the score of the lines-th best line so far, and searched again with the window
// above it when it beats it. The lines found fill s.rootLines, best first, the best also the root
// line of s.pvTable[0]; rootGuard and rootGuardDone are kept as by search. Returns the best score.
// The root skips the caller's excluded moves (rootSkip, rootExcludedCount).
int searchRootLines(SearchState& s, Bitboard checkers, int side, int depth, int lines, const Move* first,
                    int firstCount);

// Forget killers and history; also used for a fresh start.
void clearSearchMemory(SearchMemory& memory);
// The upkeep after a move of the game: the killers of the old root's plies move up one ply and
// the history is forgotten.
void advanceSearchMemory(SearchMemory& memory);
