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
#include "search/hashtable.h"
#include "search/quiescence.h"
#include "search/search.h"

namespace searchtest {

// Fresh tables and counters, no input polling, so that a test sees only its own work.
inline void freshState() {
    inputPollEnabled = 0;
    clearHashTables();
    clearSearchMemory();
    nodeCount = 0;
    quiescenceNodeCount = 0;
    searchStopped = 0;
    scoreDropped = 0;
    iterationDepth = 0;
    searchStartMs = 0;
    softLimitMs = ~std::uint64_t{0};
    hardLimitMs = ~std::uint64_t{0};
}

inline void setFen(const char* fen) {
    setPosition(fen);
    ASSERT_TRUE(positionIsPlayable()) << fen;
}

// The legal move of the side to move whose coordinate text is given; 0 when there is none.
inline Move legalMove(const char* text, int ply = 0) {
    const int side = board.sideToMove;
    generateMoves(checkersOf(side), side, ply);
    for (int i = 0; i < moveCount[ply]; ++i) {
        char out[6];
        if (std::strcmp(moveText(moveStack[ply][i], out), text) == 0) return moveStack[ply][i];
    }
    return 0;
}

inline std::string text(Move move) {
    char out[6];
    return moveText(move, out);
}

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
