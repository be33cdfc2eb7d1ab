// SPDX-License-Identifier: GPL-3.0-or-later
// What the clocks of a UCI game's "go" lines show of its increment.
#include "protocol/uciclock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One search of a game as the engine sees it: the side's clock in its "go" (-1: a go without the
// side's clock), and how long the side's clock ran in it.
struct Search {
    int side;
    int movesPlayed;
    int clockMs;
    int usedMs;
};

struct Case {
    const char* what;
    std::vector<Search> searches;
    int shown;  // the increment shown at the last search
};

// The searches of an adapter that ponders and sends no increment for 10 s + 0.1 s: after a search
// of its own it works the clock out itself for the ponder search (no increment in it), after a
// ponderhit or a stopped ponder search it passes on the clock the front end sent.
const std::vector<Search> Pondering = {
    {0, 5, 9000, 300},  // "go": the side's clock ran 300 ms
    {0, 6, 8700, 0},    // "go ponder" with the adapter's clock; stopped, the reply was another
    {0, 6, 8800, 250},  // "go" with the front end's clock: 100 gained
    {0, 7, 8550, 200},  // "go ponder", the adapter's clock again; a ponderhit, 200 ms from it
    {0, 8, 8450, 0},    // "go ponder" with the front end's clock: 100 gained
};

TEST(UciClock, WhatTheClocksShow) {
    const Case cases[] = {
        {"pondering through an adapter", Pondering, 100},
        {"no pondering: every clock is the front end's",
         {{1, 0, 10000, 0}, {1, 1, 10090, 310}, {1, 2, 9880, 250}, {1, 3, 9725, 400}}, 95},
        {"the smaller of the last two gains", {{0, 0, 10000, 200}, {0, 1, 9950, 200}, {0, 2, 9830, 0}}, 80},
        {"a clock that never gains: no increment",
         {{0, 0, 10000, 300}, {0, 1, 9695, 280}, {0, 2, 9410, 300}, {0, 3, 9100, 200}}, 0},
        {"differences of a few milliseconds are rounding, not an increment",
         {{0, 0, 10000, 300}, {0, 1, 9710, 280}, {0, 2, 9440, 300}, {0, 3, 9150, 0}}, 0},
        {"one jump of the clock shows nothing",
         {{0, 0, 10000, 300}, {0, 1, 69700, 280}, {0, 2, 69420, 300}, {0, 3, 69120, 0}}, 0},
        {"a jump and the increment after it: the increment",
         {{0, 0, 10000, 300}, {0, 1, 69800, 280}, {0, 2, 69620, 300}, {0, 3, 69320, 0}}, 100},
        {"gains too far apart are not taken together",
         {{0, 0, 10000, 300}, {0, 1, 69700, 300}, {0, 2, 69400, 300}, {0, 3, 69100, 300}, {0, 4, 68800, 300},
          {0, 5, 68500, 300}, {0, 6, 98200, 0}},
         0},
        {"the first gains of a game", {{0, 0, 10000, 0}, {0, 1, 10100, 0}}, 0},
        {"another game, without word of it: its first moves again",
         {{0, 30, 5000, 200}, {0, 31, 4900, 200}, {0, 32, 4800, 200}, {0, 0, 10000, 300}, {0, 1, 9700, 0}}, 0},
        {"the other side's clock",
         {{0, 30, 5000, 200}, {0, 31, 4900, 200}, {0, 32, 4800, 200}, {1, 32, 4800, 0}}, 0},
        {"a search without the clock in between",
         {{0, 0, 10000, 300}, {0, 1, 9800, 300}, {0, 2, -1, 0}, {0, 2, 9600, 0}, {0, 3, 9700, 0}}, 0},
        {"moves skipped", {{0, 0, 10000, 300}, {0, 1, 9800, 300}, {0, 3, 9600, 300}}, 0},
        {"a negative clock", {{0, 20, -50, 0}, {0, 21, 50, 0}, {0, 22, 150, 0}}, 100},
        // A front end that keeps no clock sends the same reading every move: no increment, however
        // long the searches were.
        {"a clock that stands still", {{1, 0, 30000, 900}, {1, 1, 30000, 1800}, {1, 2, 30000, 2500}, {1, 3, 30000, 0}}, 0},
        {"a clock that stands still once: the gains before it stay",
         {{0, 5, 9000, 300}, {0, 6, 8800, 250}, {0, 7, 8650, 100}, {0, 8, 8650, 0}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UciClockHistory history;
        forgetClocks(history);
        for (const Search& s : c.searches) {
            if (s.clockMs == -1) {
                noteNoClock(history);
            } else {
                noteClock(history, s.side, s.movesPlayed, s.clockMs);
            }
            noteClockUsed(history, s.usedMs);
        }
        EXPECT_EQ(shownIncrementMs(history, c.searches.back().movesPlayed), c.shown);
    }
}

// A new game starts from nothing; the increment shown holds only while the gains are recent.
TEST(UciClock, ForgettingAndAge) {
    UciClockHistory history;
    forgetClocks(history);
    for (const Search& s : Pondering) {
        noteClock(history, s.side, s.movesPlayed, s.clockMs);
        noteClockUsed(history, s.usedMs);
    }
    EXPECT_EQ(shownIncrementMs(history, 8), 100);
    EXPECT_EQ(shownIncrementMs(history, 10), 100);  // the older gain came at move 6
    EXPECT_EQ(shownIncrementMs(history, 11), 0);
    forgetClocks(history);
    EXPECT_EQ(shownIncrementMs(history, 8), 0);
    noteClock(history, 0, 9, 8350);  // no earlier reading to compare with
    EXPECT_EQ(shownIncrementMs(history, 9), 0);
}

}  // namespace
