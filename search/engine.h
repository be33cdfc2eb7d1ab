// SPDX-License-Identifier: GPL-3.0-or-later
// The engine record: everything the search threads share, named in one place. What each thread
// owns is its SearchState (search.h); the main search's record is mainSearch() (threads.h). With
// one thread only the tables of this record are in use.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/deepening.h"
#include "search/search.h"

// The transposition tables as every search thread reads and writes them (hashtable.h): where
// they are and their index mask, and one bit per chunk of each table for the chunks written since
// the last clear. Their memory, and the fallback tables in use until the first sizing, are kept
// by hashtable.cpp.
inline constexpr int UsedChunkCountBits = 14;
struct HashTables {
    std::uint64_t* bound;
    std::uint64_t* move;
    std::uint64_t indexMask;
    int usedChunkShift;  // an entry's index shifted by this is its chunk
    std::uint64_t boundUsed[(1 << UsedChunkCountBits) / 64];
    std::uint64_t moveUsed[(1 << UsedChunkCountBits) / 64];
};

// The positions some thread of a shared search is in right now, by their search keys (threads.h,
// markBusy and isBusy).
inline constexpr int BusyKeyBits = 13;

// The iterations the threads of a shared search complete. Each thread deepens on its own; the
// first to complete an iteration publishes its line, and every other thread still in that
// iteration or a shallower one leaves it for the next one deeper. The main search takes the line
// as its own, so that an iteration ends as soon as any thread has searched it.
struct FinishedIteration {
    int depth;  // 0: none yet
    int score;
    int pvLength;
    Move pv[MaxSearchPly];
};

// The root of the search the helpers are to join, as the main thread left it, and the settings
// it searches with: the main search's limits, which every helper copies (threads.cpp,
// setHelperLimits). Their pointers are the main thread's and are never followed by a helper.
struct SharedRoot {
    BoardState board;
    SearchMemory memory;
    Move skip[MaxMoves];  // the root moves the caller left out
    int skipCount;
    DeepeningLimits limits;
};

// The helper threads themselves, what they wait on and the mutex (threads.cpp).
struct ThreadPool;

struct EngineRecord {
    // Read at every node: kept apart from the words the threads write.
    alignas(64) HashTables tables;
    alignas(64) std::atomic<std::uint64_t> busyKeys[1 << BusyKeyBits]{};
    // The stop state: the number of the search in progress, which any other value (0 once it is
    // stopped) ends for a helper at its next poll, and the count of the searches started (never
    // 0, which stands for no search), written with the pool's mutex held.
    alignas(64) std::atomic<unsigned> liveSearch{0};
    std::atomic<unsigned> searchGeneration{0};
    // The exchange of finished iterations: the deepest completed in this search, guarded by the
    // pool's mutex, and its depth, for the threads' polls.
    std::atomic<int> finishedDepth{0};
    FinishedIteration finished{};
    // What the helpers join, guarded by the pool's mutex.
    SharedRoot root{};
    // Made at the first use, on the main thread before any helper exists, and never freed: the
    // process may end while helpers wait on it or still search.
    ThreadPool* pool = nullptr;
};

extern EngineRecord engine;
