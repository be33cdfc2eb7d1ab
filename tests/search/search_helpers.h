// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the search tests: positions by FEN, moves by coordinate text, and a snapshot
// of everything the search promises to leave as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "game/gameboard.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"
#include "search/hashtable.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/threads.h"
#include "tests/board/board_helpers.h"
#include "tests/support.h"

namespace searchtest {

// The record the tests search with, and the position it searches.
inline SearchState& searchState = mainSearch();
inline BoardState& board = mainSearch().board;
// The record's move lists, and counts for the lists a test generates into them itself.
inline Move (&moveStack)[MaxPly][MaxMoves] = mainSearch().moveStack;
inline int moveCount[MaxPly];

// Fresh tables and counters, no input polling, so that a test sees only its own work.
inline void freshState() {
    clearHashTables();
    clearSearchMemory(searchState.memory);
    searchState.nodeCount = 0;
    searchState.quiescenceNodeCount = 0;
    searchState.searchStopped = 0;
    searchState.scoreDropped = 0;
    searchState.iterationDepth = 0;
    searchState.searchStartMs = 0;
    searchState.softLimitMs = ~std::uint64_t{0};
    searchState.hardLimitMs = ~std::uint64_t{0};
    searchState.nodeLimit = ~std::uint64_t{0};
    searchState.pollMask = 0xFFFF;
    searchState.clockMask = 0xFFFF;
    searchState.stopPoll = nullptr;
}

// Sets up a game from FEN and hands its position to the search.
inline void setFen(const char* fen) {
    support::setUp(fen);
    board = gameBoard;
}

inline Move legalMove(const char* text) { return support::moveByText(text); }

using support::text;

// Everything of a position record the search must restore, and the history up to the game ply.
struct Snapshot {
    const BoardState* of;
    BoardState state;
    int historyEnd;
};

inline Snapshot takeSnapshot(const BoardState& position) {
    Snapshot s;
    s.of = &position;
    std::memcpy(&s.state, &position, sizeof position);
    s.historyEnd = plyIndexOf(position.plyClock);
    return s;
}

inline void expectUnchanged(const Snapshot& s, const std::string& where) {
    const BoardState& b = s.state;
    const BoardState& now = *s.of;
    boardtest::expectSameBoard(now, b, where);
    for (int i = 0; i <= s.historyEnd; ++i) {
        ASSERT_EQ(now.keyHistory[i], b.keyHistory[i]) << where << " history " << i;
    }
}

// The bound-table entry of a key, decoded: 0 when the slot holds another key.
struct StoredBound {
    bool present;
    bool upper;
    int score;
};

inline StoredBound storedBound(std::uint64_t key) {
    const std::uint64_t entry = engine.tables.bound[key & engine.tables.indexMask];
    if (((entry ^ key) & ~hashtable_detail::boundDataBits()) != 0 || entry == 0) return {false, false, 0};
    return {true, (entry & 0x10000) != 0, static_cast<int>(entry & 0xFFFF) - 32768};
}

}  // namespace searchtest
