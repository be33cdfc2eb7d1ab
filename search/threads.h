// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads. The main search runs on the caller's thread and decides, reports and stops;
// helper threads search the same root at the same time, each with a record of its own, and share
// with it what the engine record names (engine.h): the tables, which they fill for it, the
// positions in progress, the stop state and the iterations completed. With one thread there are
// no helpers and the search is the main record's alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/deepening.h"
#include "search/engine.h"
#include "search/search.h"

inline constexpr int MaxSearchThreads = 256;

// The positions some thread of a shared search is in right now (engine.busyKeys), by their search
// keys: a hint that lets a thread leave a move another one is already searching until its other
// moves are done. A key that collides or is cleared early costs only the order of a few moves.
inline std::atomic<std::uint64_t>& busySlot(std::uint64_t key) {
    return engine.busyKeys[key & ((1u << BusyKeyBits) - 1)];
}
inline bool isBusy(std::uint64_t key) { return busySlot(key).load(std::memory_order_relaxed) == key; }
// Marks a position as in progress, where its slot is free; returns whether it did.
inline bool markBusy(std::uint64_t key) {
    std::atomic<std::uint64_t>& slot = busySlot(key);
    if (slot.load(std::memory_order_relaxed) != 0) return false;
    slot.store(key, std::memory_order_relaxed);
    return true;
}
inline void clearBusy(std::uint64_t key) {
    std::atomic<std::uint64_t>& slot = busySlot(key);
    if (slot.load(std::memory_order_relaxed) == key) slot.store(0, std::memory_order_relaxed);
}

// The record of the main search. Its ordering memory follows the game from one search to the next.
SearchState& mainSearch();

// Sets the number of search threads, the main one included, held to 1..MaxSearchThreads, and
// returns the number in effect (fewer when the system has no more threads to give). Helpers are
// started or ended here, never during a search.
int setSearchThreads(int count);
int searchThreads();

// Starts every helper on the root of the main record, with its position, ordering memory and
// left-out root moves, and with the main search's limits, changed only where a helper must differ
// (threads.cpp, setHelperLimits): each deepens on its own, filling the tables the main search
// reads. The helpers take the root from the pool when they are next scheduled, so the caller
// never waits for one, not even for one still leaving an earlier search. Returns the number of
// helpers started.
int startHelpers(const SearchState& main, const DeepeningLimits& limits);
// Ends the helpers' search. It does not wait for them: each leaves at its next poll, whenever the
// system next runs it, and its nodes after the stop count nowhere.
void stopHelpers();
// Waits until no helper is inside a search: for what must not change under one (the tables' size
// and contents, the number of threads).
void waitForHelpers();

// The iterations the threads complete (engine.h, FinishedIteration).
// The deepest iteration completed so far in the live search, 0 when none.
int finishedIteration();
// Publishes an iteration the main search has completed.
void mainFinishedIteration(int depth, int score, const int* pv, int pvLength);
// The deepest completed iteration of the current search, with its line.
void takeFinishedIteration(FinishedIteration& into);

// The limits helper index (1 for the first) took for the search it is in or last took part in;
// zero for an index out of range. For the tests; the caller waits for the helpers first.
DeepeningLimits helperSearchLimits(int index);

// What the helpers have counted in the current search (or the last one, once stopped), as each
// last published it: at every poll, and when it leaves the search.
struct HelperCounts {
    std::uint64_t nodes;
    std::uint64_t quiescenceNodes;
    std::uint64_t evals;
};
std::uint64_t helperNodes();
HelperCounts helperCounts();
