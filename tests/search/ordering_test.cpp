// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/ordering.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;

// The plain rule the search's selection must keep: the first place of the greatest key.
int plainFirstGreatest(const std::vector<int>& keys, int from, int count) {
    int pick = from;
    for (int j = from + 1; j < count; ++j) {
        if (keys[j] > keys[pick]) pick = j;
    }
    return pick;
}

TEST(Ordering, FirstGreatestIsThePlainScansPick) {
    // Few distinct values make ties common, the case where only the place decides; large values
    // stand for history counts far beyond the capture keys.
    const std::vector<std::vector<int>> valueSets = {
        {0}, {0, 1}, {0, 0, 0, 9900000}, {0, 3, 9900001, 9900004}, {5, 2147483647, 0, 9900002}};
    boardtest::Walk walk{2024};
    for (const std::vector<int>& values : valueSets) {
        for (int trial = 0; trial < 3000; ++trial) {
            const int count = 1 + static_cast<int>(walk.next(220));
            const int from = static_cast<int>(walk.next(static_cast<unsigned>(count)));
            std::vector<int> keys(count + KeyPadding, -1);
            for (int j = 0; j < count; ++j) keys[j] = values[walk.next(static_cast<unsigned>(values.size()))];
            ASSERT_EQ(firstGreatest(keys.data(), from, count), plainFirstGreatest(keys, from, count))
                << "count " << count << " from " << from;
        }
    }
}

TEST(Ordering, FirstGreatestReadsNothingBeforeFrom) {
    // A greater key before the range, and the greatest key in the last place of the range.
    std::vector<int> keys = {50, 9, 1, 2, 3, 4, 5, 6, 7, 8, 10, -1, -1, -1, -1};
    EXPECT_EQ(firstGreatest(keys.data(), 1, 11), 10);
    EXPECT_EQ(firstGreatest(keys.data(), 10, 11), 10);
    EXPECT_EQ(firstGreatest(keys.data(), 0, 11), 0);
    keys[6] = 10;
    EXPECT_EQ(firstGreatest(keys.data(), 1, 11), 6);
}

}  // namespace
