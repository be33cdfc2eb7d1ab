// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "board/tables.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;

using boardtest::squareName;
using boardtest::squareNames;
using boardtest::walkLine;

// A second set of slider tables for each rule set, built the way the program builds its own.
Bitboard attacks64[4][64][128];
Bitboard xrays64[4][64][128];
Bitboard attacks32[4][64][128];
Bitboard xrays32[4][64][128];

// The four tables are filled once, before the first test of the suite runs, and the tests only
// read them afterwards, so each test can run alone or in any order.
class OccupancyIndexRules : public testing::Test {
protected:
    static void SetUpTestSuite() {
        buildLineTablesWith<IndexRules64>(attacks64, xrays64);
        buildLineTablesWith<IndexRules32>(attacks32, xrays32);
    }
};

// The squares of the line of direction dir through s, s included.
Bitboard lineThrough(int dir, Square s) { return walkLine(dir, s, 0) | squareBit[s]; }

// The two end squares of the line (one of them may be s itself).
Bitboard lineEnds(int dir, Square s) {
    const Bitboard line = lineThrough(dir, s);
    Square highest = 0;
    for (Square t = 0; t < 64; ++t) {
        if ((line >> t) & 1) highest = t;
    }
    // The expression line & (~line + 1) keeps the lowest set bit, and the loop has left the last
    // set square in highest. For the rank through e4 that gives a4 and h4; the antidiagonal
    // through a1 is a1 alone, so both halves give the same bit.
    return (line & (~line + 1)) | squareBit[highest];
}

// Every subset of the line, each also seen with other pieces around it: nothing off the line
// may change an index.
template <class Visit>
void forEveryOccupancy(int dir, Square s, Visit visit) {
    const Bitboard line = lineThrough(dir, s);
    // A line holds at most eight squares, so this array is large enough and at most 256 subsets
    // follow.
    Square members[8];
    int n = 0;
    for (Square t = 0; t < 64; ++t) {
        if ((line >> t) & 1) members[n++] = t;
    }
    boardtest::Walk noise{0x9E3779B97F4A7C15ULL + static_cast<unsigned>(dir * 64 + s)};
    for (unsigned j = 0; j < (1u << n); ++j) {
        Bitboard subset = 0;
        for (int k = 0; k < n; ++k) {
            if ((j >> k) & 1) subset |= squareBit[members[k]];
        }
        // With a bound of 2^31, next returns its 31 bits unreduced. Shifted by 33, by 2 and not at
        // all, three draws together reach all 64 squares, and ~line keeps them from altering the
        // subset being tested.
        const Bitboard randomOffLine =
            (static_cast<Bitboard>(noise.next(1u << 31)) << 33 ^ static_cast<Bitboard>(noise.next(1u << 31)) << 2 ^
             noise.next(1u << 31)) &
            ~line;
        for (Bitboard off : {Bitboard{0}, ~line, randomOffLine}) visit(subset, subset | off);
    }
}

TEST_F(OccupancyIndexRules, BothRuleSetsAnswerTheRayWalkForEveryOccupancy) {
    for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
        for (Square s = 0; s < 64; ++s) {
            forEveryOccupancy(dir, s, [&](Bitboard onLine, Bitboard occ) {
                // The walk is given onLine while the indexes come from occ, so a piece off the
                // line that leaked into an index would select a wrong entry. Half of the subsets
                // contain s itself, which the walk never looks at, so its bit must not change the
                // answer either.
                const Bitboard expected = walkLine(dir, s, onLine);
                const Bitboard under64 = attacks64[dir][s][occupancyIndex<IndexRules64>(dir, occ, s)];
                const Bitboard under32 = attacks32[dir][s][occupancyIndex<IndexRules32>(dir, occ, s)];
                ASSERT_EQ(under64, expected) << "64-bit rules, dir " << dir << " square " << squareName(s)
                                             << " line occupancy " << squareNames(onLine);
                ASSERT_EQ(under32, expected) << "32-bit rules, dir " << dir << " square " << squareName(s)
                                             << " line occupancy " << squareNames(onLine);
            });
        }
    }
}

// An edge square without an index bit looks the same whether it is empty or occupied, so an x-ray
// entry may name an empty one behind a first blocker. With only d1 occupied, the entry for c1 may
// hold h1: there is no real second blocker, and h1 is an empty line end, so both checks on x
// accept it.
TEST_F(OccupancyIndexRules, XraysDifferOnlyInEmptyEdgeSquares) {
    for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
        for (Square s = 0; s < 64; ++s) {
            const Bitboard ends = lineEnds(dir, s);
            forEveryOccupancy(dir, s, [&](Bitboard onLine, Bitboard occ) {
                Bitboard secondBlockers = 0;
                walkLine(dir, s, onLine & ~squareBit[s], &secondBlockers);
                const Bitboard under64 = xrays64[dir][s][occupancyIndex<IndexRules64>(dir, occ, s)];
                const Bitboard under32 = xrays32[dir][s][occupancyIndex<IndexRules32>(dir, occ, s)];
                for (Bitboard x : {under64, under32}) {
                    // Every real second blocker is there, and anything more is an empty line end.
                    ASSERT_EQ(x & onLine, secondBlockers)
                        << "dir " << dir << " square " << squareName(s) << " line " << squareNames(onLine);
                    ASSERT_EQ(x & ~secondBlockers & ~(ends & ~onLine), 0u)
                        << "dir " << dir << " square " << squareName(s) << " line " << squareNames(onLine);
                }
                // The rule sets do not encode the same edge squares, so their entries may differ
                // there. The mask selects where they must still agree: on occupied squares and on
                // everything that is not a line end.
                ASSERT_EQ((under64 ^ under32) & (onLine | ~ends), 0u)
                    << "dir " << dir << " square " << squareName(s) << " line " << squareNames(onLine);
            });
        }
    }
}

TEST_F(OccupancyIndexRules, TheProgramsTablesUseTheSelectedRules) {
    const bool rules32 = std::is_same_v<IndexRules, IndexRules32>;
    const auto& attacks = rules32 ? attacks32 : attacks64;
    const auto& xrays = rules32 ? xrays32 : xrays64;
    for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
        for (Square s = 0; s < 64; ++s) {
            for (int i = 0; i < 128; ++i) {
                // All 128 entries are compared, including those no occupancy leads to. These are
                // zero in the test's own static tables, so they must be zero in the program's
                // tables too.
                ASSERT_EQ(lineAttacks[dir][s][i], attacks[dir][s][i]) << dir << " " << s << " " << i;
                ASSERT_EQ(lineXrays[dir][s][i], xrays[dir][s][i]) << dir << " " << s << " " << i;
            }
        }
    }
}

// Which index bit one occupied square of the line sets, by the rule descriptions; -1 for none.
int expectedBit(int dir, bool rules32, Square t) {
    const int f = fileOf(t);
    const int r = rankOf(t);
    switch (dir) {
        // Files b to g take bits 1 to 6, so bit 0 stays clear and rank indexes are even.
        case Rank: return f >= 1 && f <= 6 ? f : -1;
        case File: {
            if (r < 1 || r > 6) return -1;
            // The order is reversed: rank 2 (r = 1) sets bit 6 and rank 7 (r = 6) sets bit 1.
            if (!rules32) return 7 - r;
            // Ranks 2..7 (r = 1..6) land on bits 4, 2, 6, 1, 5, 3.
            constexpr int scrambled[7] = {-1, 4, 2, 6, 1, 5, 3};
            return scrambled[r];
        }
        default:
            // Under the 64-bit rules the a-file keeps bit 0 and only the h-file has none; the
            // 32-bit rules drop both. A piece on a1 thus gives index 1 on the long diagonal under
            // the first and 0 under the second.
            if (rules32) return f >= 1 && f <= 6 ? f : -1;
            return f <= 6 ? f : -1;
    }
}

TEST_F(OccupancyIndexRules, EachLineSquareSetsItsDocumentedBit) {
    for (bool rules32 : {false, true}) {
        for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
            for (Square s = 0; s < 64; ++s) {
                const Bitboard line = lineThrough(dir, s);
                for (Square t = 0; t < 64; ++t) {
                    if (((line >> t) & 1) == 0) continue;
                    // With a single occupied square the index must be exactly that square's bit,
                    // whichever square s of the line is asked about, s itself included.
                    const int index = rules32 ? occupancyIndex<IndexRules32>(dir, squareBit[t], s)
                                              : occupancyIndex<IndexRules64>(dir, squareBit[t], s);
                    const int bit = expectedBit(dir, rules32, t);
                    EXPECT_EQ(index, bit < 0 ? 0 : 1 << bit)
                        << (rules32 ? "32" : "64") << "-bit rules, dir " << dir << " square " << squareName(s)
                        << " occupied " << squareName(t);
                }
                // A full board sets every line square at once, and the index must still fall
                // inside a row of 128 entries.
                const int full = rules32 ? occupancyIndex<IndexRules32>(dir, ~Bitboard{0}, s)
                                         : occupancyIndex<IndexRules64>(dir, ~Bitboard{0}, s);
                EXPECT_GE(full, 0);
                EXPECT_LT(full, 128);
            }
        }
    }
}

}  // namespace
