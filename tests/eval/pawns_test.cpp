// SPDX-License-Identifier: GPL-3.0-or-later
// The pawn structure's record: worked out by hand for small sets, and the cached record always the
// one computed from scratch, however the cache's slots are shared and reused.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

#include "board/tables.h"
#include "eval/pawns.h"
#include "tests/board/board_helpers.h"

namespace {

// The cache these tests fill; static for its size.
PawnCache pawnCache;

using boardtest::board;

void expectSameRecord(const PawnStructure& got, const PawnStructure& want) {
    EXPECT_EQ(got.pawns[White], want.pawns[White]);
    EXPECT_EQ(got.pawns[Black], want.pawns[Black]);
    EXPECT_EQ(got.passed, want.passed);
    EXPECT_EQ(got.base[White], want.base[White]);
    EXPECT_EQ(got.base[Black], want.base[Black]);
}

}  // namespace

TEST(PawnStructure, HandCountedRecords) {
    const struct {
        const char* name;
        Bitboard white;
        Bitboard black;
        Bitboard passed;
        int whiteBase;
        int blackBase;
    } cases[] = {
        {"no pawns", 0, 0, 0, 0, 0},
        // d4: 8, passed 16, supported by e3; e3: 1 + 4 for defending d4, passed 10, nothing
        // beside or behind it, -33.
        {"defended and unsupported passers", boardtest::squaresOf("d4 e3"), 0, boardtest::squaresOf("d4 e3"), 16 - 23, 0},
        // e4 and e5 block each other: 8 each. d6: 1 + 4 for defending e5; its file is open but e4
        // guards the way, so it is not passed, and it stands alone: 5 - 33.
        {"blocked pawns and an open file", boardtest::squaresOf("e4"), boardtest::squaresOf("e5 d6"), 0, 8, 8 - 28},
    };
    for (const auto& c : cases) {
        const PawnStructure fresh = pawnStructureOf(c.white, c.black);
        EXPECT_EQ(fresh.passed, c.passed) << c.name;
        EXPECT_EQ(fresh.base[White], c.whiteBase) << c.name;
        EXPECT_EQ(fresh.base[Black], c.blackBase) << c.name;
        expectSameRecord(pawnStructure(pawnCache, c.white, c.black), fresh);
    }
}

// Random pawn sets drawn from a pool small enough to repeat (cache hits) and large enough to
// fill and reuse every slot many times over.
TEST(PawnStructure, CachedRecordsEqualFreshOnes) {
    boardtest::Walk walk{29};
    const Bitboard middleRanks = 0x00FFFFFFFFFFFF00ULL;
    auto randomPawns = [&] {
        Bitboard b = 0;
        const unsigned count = walk.next(9);
        for (unsigned i = 0; i < count; ++i) b |= squareBit[8 + walk.next(48)];
        return b & middleRanks;
    };
    Bitboard pool[2][6000];
    for (auto& side : pool) {
        for (Bitboard& b : side) b = randomPawns();
    }
    std::set<std::pair<Bitboard, Bitboard>> distinct;
    for (int i = 0; i < 40000; ++i) {
        const unsigned k = walk.next(static_cast<unsigned>(std::size(pool[0])));
        const Bitboard white = pool[White][k];
        const Bitboard black = pool[Black][k] & ~white;
        distinct.insert({white, black});
        const PawnStructure fresh = pawnStructureOf(white, black);
        ASSERT_EQ(fresh.pawns[White], white);
        ASSERT_EQ(fresh.pawns[Black], black);
        expectSameRecord(pawnStructure(pawnCache, white, black), fresh);
        if (HasFailure()) return;  // one wrong record is enough to report
    }
    EXPECT_GT(distinct.size(), 4000u);  // more sets than the cache has slots
}
