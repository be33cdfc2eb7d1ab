// SPDX-License-Identifier: GPL-3.0-or-later
// The book's random numbers: the Windows C library's rand() sequence, on every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/bookdraw.h"

namespace {

struct Sequence {
    std::uint32_t seed;
    std::vector<int> numbers;
};

// The first numbers of rand() after srand(seed), as the Windows C library (msvcrt.dll) gives them
// in both its 64-bit and its 32-bit form. Seeds that differ in the top bit give the same numbers.
const std::vector<Sequence> windowsSequences = {
    {1u, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}},
    {0u, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
    {12345u, {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413}},
    {2147483647u, {35, 29739, 3374, 11141, 31308, 7870, 5253, 2445}},
    {2147483648u, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285}},
    {4294967295u, {35, 29739, 3374, 11141, 31308, 7870, 5253, 2445}},
    {1718000000u, {23096, 30, 5254, 26227, 7921, 6036, 134, 24977}},
};

TEST(BookDrawTest, FollowsTheWindowsSequenceForEachSeed) {
    for (const Sequence& sequence : windowsSequences) {
        SCOPED_TRACE(sequence.seed);
        BookDraw draw;
        seedBookDraw(draw, sequence.seed);
        for (const int number : sequence.numbers) EXPECT_EQ(nextBookDraw(draw), number);
    }
}

TEST(BookDrawTest, StartsAsSeededWithOneAndSeedingStartsOver) {
    BookDraw draw;
    const std::vector<int>& first = windowsSequences[0].numbers;
    EXPECT_EQ(nextBookDraw(draw), first[0]);
    EXPECT_EQ(nextBookDraw(draw), first[1]);
    seedBookDraw(draw, 1);
    for (const int number : first) EXPECT_EQ(nextBookDraw(draw), number);
}

TEST(BookDrawTest, NumbersCoverTheWholeRange) {
    BookDraw draw;
    seedBookDraw(draw, 20240611);
    int lowest = BookDrawMax;
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int number = nextBookDraw(draw);
        ASSERT_GE(number, 0);
        ASSERT_LE(number, BookDrawMax);
        lowest = number < lowest ? number : lowest;
        highest = number > highest ? number : highest;
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, BookDrawMax);
}

}  // namespace
