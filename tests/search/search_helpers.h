// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the search tests: positions by FEN, moves by coordinate text, and a snapshot
// of everything the search promises to leave as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"
#include "search/hashtable.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "tests/support.h"

namespace searchtest {

// Fresh tables and counters, no input polling, so that a test sees only its own work.
inline void freshState() {
    clearHashTables();
    clearSearchMemory();
    searchState.nodeCount = 0;
    searchState.quiescenceNodeCount = 0;
    searchState.searchStopped = 0;
    searchState.scoreDropped = 0;
    searchState.iterationDepth = 0;
    searchState.searchStartMs = 0;
    searchState.softLimitMs = ~std::uint64_t{0};
    searchState.hardLimitMs = ~std::uint64_t{0};
    searchState.nodeLimit = ~std::uint64_t{0};
    searchState.stopPoll = nullptr;
}

inline void setFen(const char* fen) { support::setUp(fen); }

inline Move legalMove(const char* text, int ply = 0) { return support::moveByText(text, ply); }

using support::text;

// Everything of the position record the search must restore, and the history up to the game ply.
struct Snapshot {
    BoardState state;
    int historyEnd;
};

inline Snapshot takeSnapshot() {
    Snapshot s;
    std::memcpy(&s.state, &board, sizeof board);
    s.historyEnd = plyIndexOf(board.plyClock);
    return s;
}

inline void expectUnchanged(const Snapshot& s, const std::string& where) {
    const BoardState& b = s.state;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(board.kindBoards[k], b.kindBoards[k]) << where << " kind " << k;
    EXPECT_EQ(board.sideBoards[White], b.sideBoards[White]) << where;
    EXPECT_EQ(board.sideBoards[Black], b.sideBoards[Black]) << where;
    EXPECT_EQ(board.kingSquare[White], b.kingSquare[White]) << where;
    EXPECT_EQ(board.kingSquare[Black], b.kingSquare[Black]) << where;
    EXPECT_EQ(board.sideToMove, b.sideToMove) << where;
    EXPECT_EQ(board.stateFlags, b.stateFlags) << where;
    EXPECT_EQ(board.plyClock, b.plyClock) << where;
    EXPECT_EQ(board.positionKey, b.positionKey) << where;
    EXPECT_EQ(board.materialBalance, b.materialBalance) << where;
    for (int i = 0; i <= s.historyEnd; ++i) {
        ASSERT_EQ(board.keyHistory[i], b.keyHistory[i]) << where << " history " << i;
    }
}

// The bound-table entry of a key, decoded: 0 when the slot holds another key.
struct StoredBound {
    bool present;
    bool upper;
    int score;
};

inline StoredBound storedBound(std::uint64_t key) {
    const std::uint64_t entry = boundTable[key & HashIndexMask];
    if (((entry ^ key) & ~HashIndexMask) != 0 || entry == 0) return {false, false, 0};
    return {true, (entry & 0x10000) != 0, static_cast<int>(entry & 0xFFFF) - 32768};
}

}  // namespace searchtest
