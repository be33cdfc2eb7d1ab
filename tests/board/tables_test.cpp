// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/tables.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;

using boardtest::squareAt;
using boardtest::squareNames;
using boardtest::squaresOf;

// Checks the bit counter and the precomputed board tables against answers reached by another
// route: short lists of squares written as text, file and rank arithmetic over the whole board,
// and a second key generator. The text lists pin down edges and corners, while the loops catch an
// error on a square no list names. The tests read the global tables as they stand, so these must
// be built before a test runs. The last test rebuilds them in place and expects the same contents,
// which leaves the outcome independent of test order.
TEST(BitCounts, PopCountAgreesWithABitByBitCount) {
    struct Case {
        Bitboard set;
        int count;
    };
    const std::vector<Case> cases = {
        {0, 0}, {~Bitboard{0}, 64}, {0x8000000000000001ULL, 2}, {0x0000FFFF00000000ULL, 16}, {0xF0F0F0F0F0F0F0F0ULL, 32},
    };
    for (const Case& c : cases) EXPECT_EQ(popCount(c.set), c.count) << std::hex << c.set;
    // Sparse, dense and single-lane sets: every byte and both halves carry bits in turn.
    boardtest::Walk walk{2024};
    // Up to 11 random squares are set, and about one set in three is then inverted to give a dense
    // one. The expected count comes from testing all 64 bits rather than from n, because the same
    // square may be drawn twice.
    for (int i = 0; i < 20000; ++i) {
        Bitboard b = 0;
        for (int j = 0, n = static_cast<int>(walk.next(12)); j < n; ++j) b |= Bitboard{1} << walk.next(64);
        if (walk.next(3) == 0) b = ~b;
        int plain = 0;
        for (int s = 0; s < 64; ++s) plain += static_cast<int>((b >> s) & 1);
        ASSERT_EQ(popCount(b), plain) << std::hex << b;
    }
}

TEST(SquareTables, SquareBitHoldsExactlyItsSquare) {
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(squareBit[s], Bitboard{1} << s) << s;
}

// A square belongs to its own masks, so a corner such as a1 has itself as its whole anti-diagonal.
TEST(SquareTables, DiagonalMasks) {
    struct Case {
        const char* square;
        const char* diagonal;
        const char* antiDiagonal;
    };
    const std::vector<Case> cases = {
        {"a1", "a1 b2 c3 d4 e5 f6 g7 h8", "a1"},
        {"h8", "a1 b2 c3 d4 e5 f6 g7 h8", "h8"},
        {"a8", "a8", "h1 g2 f3 e4 d5 c6 b7 a8"},
        {"h1", "h1", "h1 g2 f3 e4 d5 c6 b7 a8"},
        {"e4", "b1 c2 d3 e4 f5 g6 h7", "h1 g2 f3 e4 d5 c6 b7 a8"},
        {"c1", "c1 d2 e3 f4 g5 h6", "c1 b2 a3"},
    };
    for (const Case& c : cases) {
        // Both sides pass through squareNames, which lists squares in ascending order. The case
        // text may therefore name them in whatever order reads best, and a failure prints squares
        // instead of a number.
        EXPECT_EQ(squareNames(diagonalMask[squareAt(c.square)]), squareNames(squaresOf(c.diagonal))) << c.square;
        EXPECT_EQ(squareNames(antiDiagonalMask[squareAt(c.square)]), squareNames(squaresOf(c.antiDiagonal)))
            << c.square;
    }
    for (Square s = 0; s < 64; ++s) {
        for (Square t = 0; t < 64; ++t) {
            // File minus rank is constant along a diagonal and file plus rank along an
            // anti-diagonal. With files and ranks counted from 0, e4 is (4, 3): b1 shares its
            // difference of 1, and h1 shares its sum of 7.
            const bool onDiagonal = fileOf(t) - rankOf(t) == fileOf(s) - rankOf(s);
            const bool onAntiDiagonal = fileOf(t) + rankOf(t) == fileOf(s) + rankOf(s);
            EXPECT_EQ(((diagonalMask[s] >> t) & 1) != 0, onDiagonal) << s << " " << t;
            EXPECT_EQ(((antiDiagonalMask[s] >> t) & 1) != 0, onAntiDiagonal) << s << " " << t;
        }
    }
}

TEST(SquareTables, KnightAndKingSteps) {
    struct Case {
        const Bitboard* table;
        const char* square;
        const char* steps;
    };
    const std::vector<Case> cases = {
        {knightSteps, "a1", "b3 c2"},
        {knightSteps, "h1", "f2 g3"},
        {knightSteps, "b7", "a5 c5 d6 d8"},
        {knightSteps, "e4", "d2 f2 c3 g3 c5 g5 d6 f6"},
        {kingSteps, "a1", "a2 b1 b2"},
        {kingSteps, "h4", "g3 h3 g4 g5 h5"},
        {kingSteps, "a5", "a4 b4 b5 a6 b6"},
        {kingSteps, "e8", "d7 e7 f7 d8 f8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(squareNames(c.table[squareAt(c.square)]), squareNames(squaresOf(c.steps))) << c.square;
    }
    // The whole board by geometry: no step wraps around an edge.
    for (Square s = 0; s < 64; ++s) {
        for (Square t = 0; t < 64; ++t) {
            const int df = std::abs(fileOf(t) - fileOf(s));
            const int dr = std::abs(rankOf(t) - rankOf(s));
            // Comparing file and rank distances exposes a wrapped step. Adding 10 to h1 (square 7)
            // gives 17, which is b3: that is 6 files away, so a table holding it fails here.
            EXPECT_EQ(((knightSteps[s] >> t) & 1) != 0, (df == 1 && dr == 2) || (df == 2 && dr == 1)) << s << " " << t;
            // A distance of 0 in both directions would pass the range test, so the king's own
            // square has to be excluded explicitly. The knight's distances rule it out already.
            EXPECT_EQ(((kingSteps[s] >> t) & 1) != 0, s != t && df <= 1 && dr <= 1) << s << " " << t;
        }
    }
}

// With n knight moves from a square, the listed values follow 6 * (n - 1) for the knight and n
// rounded down to an even number for the king. So b1, with 3 moves, gives 12 and 2, and c2, with 6
// moves, gives 30 and 6.
TEST(SquareTables, KnightAndKingSquareBonusesFollowTheKnightMoveCount) {
    struct Case {
        const char* square;
        int knightBonus;
        int kingBonus;
    };
    // Knight-move counts 2, 3, 4, 6, 8 on a1, b1, c1, c2, e4.
    const std::vector<Case> cases = {{"a1", 6, 2}, {"b1", 12, 2}, {"c1", 18, 4}, {"c2", 30, 6}, {"e4", 42, 8},
                                     {"h8", 6, 2}, {"g7", 18, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(knightSquareBonus[squareAt(c.square)], c.knightBonus) << c.square;
        EXPECT_EQ(kingCentreBonus[squareAt(c.square)], c.kingBonus) << c.square;
    }
}

// A push is a single step, even from a2. Diagonal and anti-diagonal name the line, not a direction
// across the board: from e4 White captures along the diagonal on f5, Black on d3. Entries on a
// side's own first rank are filled like the others, and those on its last rank are empty.
TEST(PawnTables, PushesAndCaptures) {
    struct Case {
        int side;
        const char* square;
        const char* push;
        const char* captures;
        const char* diagonal;
        const char* antiDiagonal;
    };
    const std::vector<Case> cases = {
        {White, "a2", "a3", "b3", "b3", ""},
        {White, "h2", "h3", "g3", "", "g3"},
        {White, "e4", "e5", "d5 f5", "f5", "d5"},
        {White, "e1", "e2", "d2 f2", "f2", "d2"},
        {White, "e8", "", "", "", ""},
        {White, "a8", "", "", "", ""},
        {Black, "a7", "a6", "b6", "", "b6"},
        {Black, "h7", "h6", "g6", "g6", ""},
        {Black, "e4", "e3", "d3 f3", "d3", "f3"},
        {Black, "e8", "e7", "d7 f7", "d7", "f7"},
        {Black, "e1", "", "", "", ""},
        {Black, "h1", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const Square s = squareAt(c.square);
        EXPECT_EQ(squareNames(pawnPush[c.side][s]), squareNames(squaresOf(c.push))) << c.side << c.square;
        EXPECT_EQ(squareNames(pawnCaptures[c.side][s]), squareNames(squaresOf(c.captures))) << c.side << c.square;
        EXPECT_EQ(squareNames(pawnDiagonalCapture[c.side][s]), squareNames(squaresOf(c.diagonal)))
            << c.side << c.square;
        EXPECT_EQ(squareNames(pawnAntiDiagonalCapture[c.side][s]), squareNames(squaresOf(c.antiDiagonal)))
            << c.side << c.square;
    }
    for (int side = White; side <= Black; ++side) {
        for (Square s = 0; s < 64; ++s) {
            // The two one-direction tables must split the capture table exactly: together they
            // give all of it, they share no square, and each stays on the line it is named for.
            EXPECT_EQ(pawnDiagonalCapture[side][s] | pawnAntiDiagonalCapture[side][s], pawnCaptures[side][s]);
            EXPECT_EQ(pawnDiagonalCapture[side][s] & pawnAntiDiagonalCapture[side][s], 0u);
            EXPECT_EQ(pawnDiagonalCapture[side][s] & ~diagonalMask[s], 0u) << side << " " << s;
            EXPECT_EQ(pawnAntiDiagonalCapture[side][s] & ~antiDiagonalMask[s], 0u) << side << " " << s;
        }
    }
}

// Ahead means towards the side's last rank, which is included, and the pawn's own square is not.
// The passed mask widens the file ahead by its neighbouring files. The support mask takes the
// neighbouring files on the pawn's own rank and the one behind it: d4, f4, d3 and f3 for White on
// e4, but d4, f4, d5 and f5 for Black.
TEST(PawnTables, StructureMasks) {
    struct Case {
        int side;
        const char* square;
        const char* fileAhead;
        const char* passed;
        const char* support;
    };
    const std::vector<Case> cases = {
        {White, "e2", "e3 e4 e5 e6 e7 e8", "d3 e3 f3 d4 e4 f4 d5 e5 f5 d6 e6 f6 d7 e7 f7 d8 e8 f8", "d1 f1 d2 f2"},
        {White, "a6", "a7 a8", "a7 b7 a8 b8", "b5 b6"},
        {White, "e4", "e5 e6 e7 e8", "d5 e5 f5 d6 e6 f6 d7 e7 f7 d8 e8 f8", "d3 f3 d4 f4"},
        {White, "a1", "a2 a3 a4 a5 a6 a7 a8", "a2 b2 a3 b3 a4 b4 a5 b5 a6 b6 a7 b7 a8 b8", "b1"},
        {White, "h8", "", "", "g7 g8"},
        {Black, "h3", "h2 h1", "g2 h2 g1 h1", "g3 g4"},
        {Black, "e4", "e3 e2 e1", "d3 e3 f3 d2 e2 f2 d1 e1 f1", "d4 f4 d5 f5"},
        {Black, "h8", "h7 h6 h5 h4 h3 h2 h1", "g7 h7 g6 h6 g5 h5 g4 h4 g3 h3 g2 h2 g1 h1", "g8"},
        {Black, "b1", "", "", "a1 c1 a2 c2"},
    };
    for (const Case& c : cases) {
        const Square s = squareAt(c.square);
        EXPECT_EQ(squareNames(fileAhead[c.side][s]), squareNames(squaresOf(c.fileAhead))) << c.side << c.square;
        EXPECT_EQ(squareNames(passedPawnMask[c.side][s]), squareNames(squaresOf(c.passed))) << c.side << c.square;
        EXPECT_EQ(squareNames(pawnSupportMask[c.side][s]), squareNames(squaresOf(c.support))) << c.side << c.square;
    }
}

// Ranks are counted from the side's own end, so White on e7 and Black on e2 both get 64. From the
// second rank on the values run 0, 1, 8, 16, 32, 64, 128, so the step from the third to the fourth
// rank is not a doubling.
TEST(PawnTables, RankValueCountsFromTheSidesOwnFirstRank) {
    struct Case {
        int side;
        const char* square;
        int value;
    };
    const std::vector<Case> cases = {
        {White, "e7", 64}, {Black, "e2", 64}, {White, "e2", 0}, {White, "e3", 1}, {White, "a4", 8},
        {White, "h5", 16}, {White, "e6", 32}, {White, "e8", 128}, {Black, "e1", 128}, {Black, "e7", 0}, {Black, "d6", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(pawnRankValue[c.side][squareAt(c.square)], c.value) << c.side << c.square;
}

// An attack entry runs each way up to and including the first occupied square. The x-ray entry
// holds just the next occupied square behind that one, not the empty squares between.
TEST(LineTables, RankEntriesAndXraysBehindAFirstBlocker) {
    struct Case {
        int dir;
        const char* square;
        const char* occupied;
        const char* attacks;
        const char* xrays;
    };
    // The first and third cases differ only in whether c1 itself is occupied and expect the same
    // result, so the piece's own square must not affect the lookup. On an otherwise empty line
    // from a1, the edge square h1 is itself the first blocker, which leaves nothing to x-ray.
    const std::vector<Case> cases = {
        // The x-ray entry counts the unencoded edge square as occupied, so h1 is reported empty.
        {Rank, "c1", "c1 d1", "a1 b1 d1", "h1"},
        {Rank, "c1", "c1 d1 f1", "a1 b1 d1", "f1"},
        {Rank, "c1", "d1", "a1 b1 d1", "h1"},
        {Rank, "a1", "a1", "b1 c1 d1 e1 f1 g1 h1", ""},
        {File, "e4", "e2 e7", "e2 e3 e5 e6 e7", "e1 e8"},
        {Diagonal, "d4", "f6", "a1 b2 c3 e5 f6", "h8"},
        {Diagonal, "d4", "f6 g7", "a1 b2 c3 e5 f6", "g7"},
        {AntiDiagonal, "d4", "", "a7 b6 c5 e3 f2 g1", ""},
    };
    for (const Case& c : cases) {
        const Square s = squareAt(c.square);
        // One index serves both tables, so attacks and x-rays for the same occupancy are found
        // with a single computation.
        const int i = occupancyIndex(c.dir, squaresOf(c.occupied), s);
        EXPECT_EQ(squareNames(lineAttacks[c.dir][s][i]), squareNames(squaresOf(c.attacks))) << c.square << c.occupied;
        EXPECT_EQ(squareNames(lineXrays[c.dir][s][i]), squareNames(squaresOf(c.xrays))) << c.square << c.occupied;
    }
}

TEST(LineTables, OddRankAndFileIndexesAreNeverFilled) {
    for (int dir : {Rank, File}) {
        for (Square s = 0; s < 64; ++s) {
            // Covers the 64 indexes with the lowest bit set. The diagonal directions are left out
            // because this rule is claimed for ranks and files alone.
            for (int i = 1; i < 128; i += 2) {
                EXPECT_EQ(lineAttacks[dir][s][i], 0u) << dir << " " << s << " " << i;
                EXPECT_EQ(lineXrays[dir][s][i], 0u) << dir << " " << s << " " << i;
            }
        }
    }
}

// The key generator written out from its definition, to check the table word for word.
std::vector<std::uint64_t> referenceKeys() {
    // Three small generators run side by side and their 32-bit outputs are added, with unsigned
    // arithmetic wrapping at 32 bits. The seeds must match those behind zobristKeys, since a
    // different seed changes the whole sequence.
    std::uint32_t congruential = 30903, xorShift = 30903, lagPrev = 30903, lagLast = 30903, carry = 0;
    const auto next = [&]() {
        congruential = congruential * 69069u + 1u;
        xorShift ^= xorShift << 13;
        xorShift ^= xorShift >> 17;
        xorShift ^= xorShift << 5;
        const std::uint32_t t = 2u * lagLast + lagPrev + carry;
        // The carry must be computed after t has used the old one and before the lags shift. The
        // terms are scaled down first so that their sum fits in 32 bits, which leaves a carry of 0
        // or 1. On the first call t is 3 * 30903 = 92709 and the carry stays 0.
        carry = ((lagLast >> 3) + (lagPrev >> 2) + (carry >> 2)) >> 30;
        lagPrev = lagLast;
        lagLast = t;
        return congruential + xorShift + t;
    };
    std::vector<std::uint64_t> keys;
    for (int k = 0; k < 4096; ++k) {
        // The high half is drawn in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated. It is held in 64 bits so that the shift by 32
        // keeps it whole.
        const std::uint64_t high = next();
        keys.push_back(high << 32 | next());
    }
    return keys;
}

TEST(Keys, FollowTheFixedSeedGenerator) {
    const std::vector<std::uint64_t> expected = referenceKeys();
    // Stops at the first mismatch, since one wrong generator step would usually make all later
    // keys differ too.
    for (int k = 0; k < 4096; ++k) ASSERT_EQ(zobristKeys[k], expected[k]) << "key " << k;
}

TEST(Keys, AllDistinct) {
    std::vector<std::uint64_t> keys(zobristKeys, zobristKeys + 4096);
    // Sorting brings equal keys next to each other, so one pass over neighbours finds a duplicate.
    // Two equal keys would cancel when combined by exclusive or, hiding a difference between
    // positions.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(StaticTables, RebuildingGivesTheSameTables) {
    // The copies must be taken before the rebuild, which writes to the same arrays. Nested arrays
    // are copied as one flat run, for example 4 directions * 64 squares * 128 indexes.
    std::vector<std::uint64_t> keys(zobristKeys, zobristKeys + 4096);
    std::vector<Bitboard> attacks(&lineAttacks[0][0][0], &lineAttacks[0][0][0] + 4 * 64 * 128);
    std::vector<Bitboard> xrays(&lineXrays[0][0][0], &lineXrays[0][0][0] + 4 * 64 * 128);
    std::vector<Bitboard> knights(knightSteps, knightSteps + 64);
    std::vector<Bitboard> pushes(&pawnPush[0][0], &pawnPush[0][0] + 128);
    std::vector<Bitboard> support(&pawnSupportMask[0][0], &pawnSupportMask[0][0] + 128);
    // A builder that added to old contents, or carried its key generator on from where it last
    // stopped, would show up in the comparisons below.
    buildStaticTables();
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), zobristKeys));
    EXPECT_TRUE(std::equal(attacks.begin(), attacks.end(), &lineAttacks[0][0][0]));
    EXPECT_TRUE(std::equal(xrays.begin(), xrays.end(), &lineXrays[0][0][0]));
    EXPECT_TRUE(std::equal(knights.begin(), knights.end(), knightSteps));
    EXPECT_TRUE(std::equal(pushes.begin(), pushes.end(), &pawnPush[0][0]));
    EXPECT_TRUE(std::equal(support.begin(), support.end(), &pawnSupportMask[0][0]));
}

}  // namespace
