// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/hashtable.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/tables.h"
#include "search_helpers.h"
#include "tests/board/board_helpers.h"

namespace {

using searchtest::board;

using searchtest::setFen;

class HashTableTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }
    void TearDown() override {
        setHashSize(DefaultHashMegabytes);
        clearHashTables();
    }
};

// Keys chosen to share an index (low 23 bits) while differing in the stored check bits.
constexpr std::uint64_t KeyA = 0x123456789ABCDEF0ULL;
constexpr std::uint64_t KeyB = KeyA ^ (1ULL << 40);

TEST_F(HashTableTest, ClearingForgetsEveryStore) {
    // Each kind of store alone must make the next clear really clear.
    void (*const stores[])() = {
        [] { storeLowerBound(KeyA, 500); },
        [] { storeUpperBound(KeyA, -500); },
        [] { storeMove(KeyA, 0x1234); },
    };
    for (auto store : stores) {
        store();
        clearHashTables();
        EXPECT_EQ(engine.tables.bound[KeyA & engine.tables.indexMask], 0u);
        EXPECT_EQ(engine.tables.move[KeyA & engine.tables.indexMask], 0u);
        EXPECT_EQ(probeMove(KeyA), 0);
        EXPECT_EQ(probeBound(KeyA, -32000, 32000), BoundMiss);
    }
    // An empty slot, even probed with a key whose check bits are all zero, never cuts off.
    const std::uint64_t lowKey = KeyA & HashIndexMask;
    for (int bound : {-32000, -1, 0, 1, 32000}) {
        EXPECT_NE(probeBound(lowKey, bound, bound + 1), BoundCutAlpha) << bound;
        EXPECT_NE(probeBound(lowKey, bound, bound + 1), BoundCutBeta) << bound;
    }
}

TEST_F(HashTableTest, EntriesPackScoreKindAndCheckBits) {
    struct Case {
        int score;
        bool upper;
        std::uint64_t low16;
    };
    const Case cases[] = {
        {-32001, false, 767}, {-32001, true, 767}, {32000, false, 64768}, {0, true, 32768}, {-1, false, 32767},
    };
    for (const Case& c : cases) {
        if (c.upper) {
            storeUpperBound(KeyA, c.score);
        } else {
            storeLowerBound(KeyA, c.score);
        }
        const std::uint64_t entry = engine.tables.bound[KeyA & HashIndexMask];
        EXPECT_EQ(entry & 0xFFFF, c.low16) << c.score;
        EXPECT_EQ((entry >> 16) & 1, c.upper ? 1u : 0u) << c.score;
        EXPECT_EQ(entry & 0x7E0000, 0u) << "bits 17-22 stay clear";
        EXPECT_EQ(entry & ~HashIndexMask, KeyA & ~HashIndexMask);
        const searchtest::StoredBound read = searchtest::storedBound(KeyA);
        EXPECT_TRUE(read.present);
        EXPECT_EQ(read.score, c.score);
    }

    const Move longest = 0x3FFFFF;  // every field of the move word at its widest
    storeMove(KeyA, longest);
    EXPECT_EQ(engine.tables.move[KeyA & HashIndexMask], (KeyA & ~HashIndexMask) | static_cast<std::uint64_t>(longest));
    EXPECT_EQ(probeMove(KeyA), longest);
}

// At every size an entry is its key's check bits and its data. The check bits are the key bits
// above the index, and above the data field where the index is narrower than that: a key that
// differs from the stored one in any of them misses, one that differs in an index bit lands in
// another slot, and only the bits between a small table's index and its data go unchecked.
TEST_F(HashTableTest, EveryKeyBitIsAnIndexOrACheckBitAtEverySize) {
    struct Case {
        std::uint64_t megabytes;
        int indexBits;
        std::uint64_t boundChecked;  // the key bits a bound entry keeps
        std::uint64_t moveChecked;   // the key bits a move entry keeps
    };
    const Case cases[] = {
        {1, 16, ~0x1FFFFULL, ~0x3FFFFFULL},    {2, 17, ~0x1FFFFULL, ~0x3FFFFFULL},
        {4, 18, ~0x3FFFFULL, ~0x3FFFFFULL},    {16, 20, ~0xFFFFFULL, ~0x3FFFFFULL},
        {64, 22, ~0x3FFFFFULL, ~0x3FFFFFULL},  {128, 23, ~0x7FFFFFULL, ~0x7FFFFFULL},
        {256, 24, ~0xFFFFFFULL, ~0xFFFFFFULL},
    };
    const Move widest = 0x3FFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        ASSERT_EQ(setHashSize(c.megabytes), std::uint64_t{1} << c.indexBits);
        const std::uint64_t index = KeyA & engine.tables.indexMask;
        storeUpperBound(KeyA, -32001);
        storeMove(KeyA, widest);
        EXPECT_EQ(engine.tables.bound[index], (KeyA & c.boundChecked) | 0x10000 | 767);
        EXPECT_EQ(engine.tables.move[index], (KeyA & c.moveChecked) | static_cast<std::uint64_t>(widest));
        EXPECT_EQ(probeBound(KeyA, -32001, 0), BoundCutAlpha);
        EXPECT_EQ(probeMove(KeyA), widest);
        storeLowerBound(KeyA, 32000);
        EXPECT_EQ(engine.tables.bound[index], (KeyA & c.boundChecked) | (32000 + 32768));
        EXPECT_EQ(probeBound(KeyA, 0, 32000), BoundCutBeta);
        EXPECT_EQ(searchtest::storedBound(KeyA).score, 32000);

        int boundCheckedBits = 0;
        int moveCheckedBits = 0;
        for (int bit = 0; bit < 64; ++bit) {
            const std::uint64_t other = KeyA ^ (std::uint64_t{1} << bit);
            const bool indexBit = bit < c.indexBits;
            const bool boundChecked = !indexBit && ((c.boundChecked >> bit) & 1) != 0;
            const bool moveChecked = !indexBit && ((c.moveChecked >> bit) & 1) != 0;
            boundCheckedBits += boundChecked;
            moveCheckedBits += moveChecked;
            EXPECT_EQ(probeBound(other, 0, 32000), indexBit || boundChecked ? BoundMiss : BoundCutBeta) << bit;
            EXPECT_EQ(probeMove(other), indexBit || moveChecked ? 0 : widest) << bit;
        }
        // Never fewer check bits than the default size's 41; from the default size up, every
        // bit is an index or a check bit.
        if (c.indexBits <= 23) {
            EXPECT_GE(boundCheckedBits, 41);
            EXPECT_GE(moveCheckedBits, 41);
        }
        if (c.indexBits >= 23) {
            EXPECT_EQ(boundCheckedBits + c.indexBits, 64);
            EXPECT_EQ(moveCheckedBits + c.indexBits, 64);
        }

        // A colliding key replaces the slot, and the first key then misses in both tables.
        const std::uint64_t colliding = KeyA ^ (std::uint64_t{1} << 60);
        storeLowerBound(colliding, -5);
        storeMove(colliding, 0x1234);
        EXPECT_EQ(probeBound(KeyA, -32000, -5), BoundMiss);
        EXPECT_EQ(probeMove(KeyA), 0);
        EXPECT_EQ(probeBound(colliding, -32000, -5), BoundCutBeta);
        EXPECT_EQ(probeMove(colliding), 0x1234);
    }
}

TEST_F(HashTableTest, BoundsCutOffOnlyOnTheirSideOfTheWindow) {
    struct Case {
        bool upper;
        int stored;
        int alpha;
        int beta;
        BoundProbe expected;
    };
    const Case cases[] = {
        {true, 100, 100, 200, BoundCutAlpha},   // equal to alpha cuts
        {true, 100, 150, 151, BoundCutAlpha},
        {true, 100, 99, 100, BoundNoNull},      // above alpha: no cut, no null move
        {true, 100, -500, 500, BoundNoNull},
        {false, 100, 0, 100, BoundCutBeta},     // equal to beta cuts
        {false, 100, 0, 50, BoundCutBeta},
        {false, 100, 0, 101, BoundMiss},        // below beta changes nothing
        {false, 100, 150, 200, BoundMiss},
        {false, -32001, -32000, 32000, BoundMiss},
        {true, -32001, -32000, 32000, BoundCutAlpha},
    };
    for (const Case& c : cases) {
        if (c.upper) {
            storeUpperBound(KeyA, c.stored);
        } else {
            storeLowerBound(KeyA, c.stored);
        }
        EXPECT_EQ(probeBound(KeyA, c.alpha, c.beta), c.expected)
            << (c.upper ? "upper " : "lower ") << c.stored << " window " << c.alpha << "," << c.beta;
        // The same slot under other check bits is a plain miss.
        EXPECT_EQ(probeBound(KeyB, c.alpha, c.beta), BoundMiss);
    }
}

TEST_F(HashTableTest, EveryStoreReplacesItsSlot) {
    storeLowerBound(KeyA, 300);
    storeUpperBound(KeyB, -300);
    EXPECT_EQ(probeBound(KeyA, 0, 1), BoundMiss);
    EXPECT_EQ(probeBound(KeyB, -300, -299), BoundCutAlpha);
    storeLowerBound(KeyB, 1000);  // a lower bound over an upper bound of the same key
    EXPECT_EQ(probeBound(KeyB, -300, -299), BoundCutBeta);

    storeMove(KeyA, 0x111);
    storeMove(KeyB, 0x222);
    EXPECT_EQ(probeMove(KeyA), 0);
    EXPECT_EQ(probeMove(KeyB), 0x222);
}

TEST_F(HashTableTest, BoundKeyTakesDepthAndSideThroughTheDepthKeys) {
    setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (int depth = 0; depth < 64; ++depth) {
        for (int side : {White, Black}) {
            const std::uint64_t expected = board.positionKey ^ zobristKeys[0x400 + board.stateFlags] ^
                                           zobristKeys[depthKeyIndex(side, depth)];
            EXPECT_EQ(boundKey(board, side, depth), expected) << depth << " " << side;
        }
    }
}

TEST_F(HashTableTest, AnotherDepthMissesBoundsButFindsTheMove) {
    setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    storeLowerBound(boundKey(board, White, 4), 250);
    storeMove(searchKeyFor(board, White), 0x4567);
    EXPECT_EQ(probeBound(boundKey(board, White, 4), 0, 250), BoundCutBeta);
    EXPECT_EQ(probeBound(boundKey(board, White, 5), 0, 250), BoundMiss);
    EXPECT_EQ(probeBound(boundKey(board, Black, 4), 0, 250), BoundMiss);
    EXPECT_EQ(probeMove(searchKeyFor(board, White)), 0x4567);
}

TEST_F(HashTableTest, OtherSideCastlingOrEnPassantMissesBothTables) {
    struct Case {
        const char* stored;
        const char* probed;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 2"},
    };
    for (const Case& c : cases) {
        clearHashTables();
        setFen(c.stored);
        const int side = board.sideToMove;
        storeLowerBound(boundKey(board, side, 3), -100);
        storeMove(searchKeyFor(board, side), 0x777);
        ASSERT_EQ(probeBound(boundKey(board, side, 3), -200, -100), BoundCutBeta);

        setFen(c.probed);
        const int probedSide = board.sideToMove;
        EXPECT_EQ(probeBound(boundKey(board, probedSide, 3), -200, -100), BoundMiss) << c.probed;
        EXPECT_EQ(probeMove(searchKeyFor(board, probedSide)), 0) << c.probed;
    }
}

// Every stored slot, wherever it lies in the table, is empty after a clear, and a clear after a
// clear that found nothing new leaves the table as it was. The largest size is cleared by
// several threads.
TEST_F(HashTableTest, ClearingEmptiesEveryTouchedPartOfTheTables) {
    for (std::uint64_t megabytes : {std::uint64_t{1}, DefaultHashMegabytes, std::uint64_t{1024}}) {
        SCOPED_TRACE(megabytes);
        ASSERT_EQ(setHashSize(megabytes), hashEntriesFor(megabytes));
        const std::uint64_t entries = engine.tables.indexMask + 1;
        boardtest::Walk walk{5};
        std::vector<std::uint64_t> keys = {0, engine.tables.indexMask, entries / 2, entries / 2 - 1, KeyA, KeyB};
        for (int i = 0; i < 5000; ++i) {
            const std::uint64_t high = walk.next(0xFFFFFFFFu);
            keys.push_back(high << 32 | walk.next(0xFFFFFFFFu));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Bound and move stores of the same key touch different slots' marks alike.
            if (i % 3 != 1) storeLowerBound(keys[i], static_cast<int>(i % 1000));
            if (i % 3 != 2) storeMove(keys[i] ^ 0x5A5A5A5A5A5AULL, static_cast<int>(i + 1));
        }
        clearHashTables();
        std::uint64_t nonZero = 0;
        const HashTables& tables = engine.tables;
        for (std::uint64_t i = 0; i < entries; ++i) nonZero += (tables.bound[i] | tables.move[i]) != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u);
        clearHashTables();
        storeMove(KeyA, 0x99);
        EXPECT_EQ(probeMove(KeyA), 0x99);
    }
}

// The size follows the megabytes given for both tables together, by powers of two, from 1 MiB;
// keys that share a slot at one size may not at the next; resizing empties them.
TEST_F(HashTableTest, SizeIsTheLargestPowerOfTwoThatFits) {
    struct Case {
        std::uint64_t megabytes;
        std::uint64_t entries;
    };
    constexpr std::uint64_t PerMegabyte = 1 << 16;
    const Case cases[] = {
        {1, PerMegabyte},        {2, 2 * PerMegabyte},     {3, 2 * PerMegabyte},     {16, 16 * PerMegabyte},
        {127, 64 * PerMegabyte}, {128, 128 * PerMegabyte}, {129, 128 * PerMegabyte}, {1024, 1024 * PerMegabyte},
        {300, 256 * PerMegabyte}, {128, HashEntries},      {0, PerMegabyte},
    };
    std::uint64_t previous = HashEntries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        storeMove(KeyA, 0x123);
        EXPECT_EQ(hashEntriesFor(c.megabytes), c.entries);
        EXPECT_EQ(setHashSize(c.megabytes), c.entries);
        EXPECT_EQ(engine.tables.indexMask, c.entries - 1);
        EXPECT_EQ(hashMegabytesOf(c.entries) * 2 > c.megabytes, true) << "twice the size would not fit";
        // An unchanged size keeps the entries, a changed one starts empty, its first and last
        // entries in place.
        EXPECT_EQ(probeMove(KeyA), c.entries == previous ? 0x123 : 0);
        if (c.entries != previous) {
            const HashTables& tables = engine.tables;
            EXPECT_EQ(tables.bound[0] | tables.bound[tables.indexMask] | tables.move[tables.indexMask], 0u);
        }
        previous = c.entries;
    }
    EXPECT_EQ(DefaultHashMegabytes, 128u);
    EXPECT_EQ(hashEntriesFor(LargestHashMegabytes + 1), hashEntriesFor(LargestHashMegabytes));
    EXPECT_EQ(hashMegabytesOf(hashEntriesFor(LargestHashMegabytes)), LargestHashMegabytes);

    // Two keys apart in bit 23 only: one slot at the default size, two slots at twice the size.
    const std::uint64_t near = KeyA ^ HashEntries;
    ASSERT_EQ(setHashSize(256), 2 * HashEntries);
    EXPECT_EQ(probeMove(KeyA), 0) << "a new size starts empty";
    storeMove(KeyA, 0x111);
    storeMove(near, 0x222);
    storeLowerBound(KeyA, 40);
    EXPECT_EQ(probeMove(KeyA), 0x111);
    EXPECT_EQ(probeMove(near), 0x222);
    EXPECT_EQ(probeBound(KeyA, 0, 40), BoundCutBeta);
    EXPECT_EQ(probeBound(near, 0, 40), BoundMiss);
    clearHashTables();
    EXPECT_EQ(probeMove(near), 0);

    ASSERT_EQ(setHashSize(DefaultHashMegabytes), HashEntries);
    EXPECT_EQ(probeMove(KeyA), 0);
    storeMove(KeyA, 0x111);
    storeMove(near, 0x222);
    EXPECT_EQ(probeMove(KeyA), 0);
    EXPECT_EQ(probeMove(near), 0x222);
}

}  // namespace
