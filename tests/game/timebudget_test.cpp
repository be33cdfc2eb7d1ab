// SPDX-License-Identifier: GPL-3.0-or-later
// The time manager: the budget of a clock, a fixed time per move, the Move Overhead, pondering and
// the time a level holds its move back.
#include "game/timebudget.h"

#include <gtest/gtest.h>

#include "game/settings.h"
#include "game/strength.h"
#include "tests/support.h"

namespace {

constexpr std::uint64_t None = NoTimeLimit;

SearchClock clockOf(std::int64_t timeLeftCs, int perControl, int incrementMs, int plyClock) {
    SearchClock clock{};
    clock.timed = 1;
    clock.timeLeftCs = timeLeftCs;
    clock.movesPerControl = perControl;
    clock.incrementMs = incrementMs;
    clock.plyClock = plyClock;
    clock.maxDepth = 32;
    return clock;
}

TimeLimits timeOf(const SearchClock& clock) { return searchLimits(clock, StrengthLevel{}).time; }

// The classic dialect's budget, with no overhead.
TEST(TimeBudgetTest, BudgetMovesToGoAndIncrement) {
    struct Case {
        std::int64_t budgetCs;
        int perControl;
        int incrementMs;
        int plyClock;
        std::uint64_t soft;
        std::uint64_t hard;
        const char* what;
    };
    const Case cases[] = {
        {30000, 0, 0, 0, 30000 * 10 / 32, 30000 * 2, "no moves per control: 32 to go"},
        {30000, 40, 0, 0, 30000 * 10 / 41, 30000 * 2, "first move of 40: 41 to go"},
        {30000, 0, 2000, 0, 30000 * 10 / 32 + 2 * 1000, 30000 * 3, "increment"},
        {30000, 0, 200, 0, 30000 * 10 / 32 + 200, 30000 * 3, "a fraction of a second"},
        {30000, 40, 0, 78, 30000 * 10 / 2, 30000 * 2, "fortieth move: 2 to go"},
        {30000, 40, 0, 79, 30000 * 10 / 2, 30000 * 2, "fortieth move, Black"},
        {30000, 40, 0, 80, 30000 * 10 / 41, 30000 * 2, "forty-first move: 41 again"},
        {30000, 40, 0, 78 | 37 << 11, 30000 * 10 / 2, 30000 * 2, "the fifty clock plays no part"},
        {99999999, 0, 0, 0, 99999999LL * 10 / 32, 99999999LL * 2, "the ponder budget"},
        {0, 0, 5000, 0, 5000, 0, "an empty clock"},
        {-250, 0, 0, 0, 0, 0, "a clock that has run out"},
        {-250, 0, 3000, 0, 3000, 0, "a clock that has run out, with increment"},
        {30000, 2147483647, 0, 0, 0, 30000 * 2, "moves per control at the end of the int range"},
        {2147483647, 0, 2147483647, 0, 2147483647LL * 10 / 32 + 2147483647LL, 2147483647LL * 3,
         "clock and increment at the end of the int range"},
    };
    support::SettingsGuard guard;
    settings.moveOverheadMs = 1000;  // the classic dialect takes none off
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchClock clock = clockOf(c.budgetCs, c.perControl, c.incrementMs, c.plyClock);
        clock.classic = 1;
        const SearchLimits limits = searchLimits(clock, {});
        EXPECT_EQ(limits.time.softMs, c.soft);
        EXPECT_EQ(limits.time.hardMs, c.hard);
        EXPECT_EQ(limits.time.holdMs, 0u);
        EXPECT_EQ(limits.maxDepth, 32);
        EXPECT_EQ(limits.nodeLimit, 0u);
    }
}

// UCI's moves to go: a control that ends that many moves from now, whatever the move number.
TEST(TimeBudgetTest, MovesToGo) {
    for (const int plyClock : {0, 1, 57, 80}) {
        SearchClock clock = clockOf(12345, 0, 2000, plyClock);
        clock.classic = 1;
        clock.movesToGo = 21;
        EXPECT_EQ(timeOf(clock).softMs, 12345u * 10 / 22 + 2000) << plyClock;
        clock.movesPerControl = 40;  // the count of moves to go decides
        EXPECT_EQ(timeOf(clock).softMs, 12345u * 10 / 22 + 2000) << plyClock;
    }
}

// A fixed time per move: xboard's leaves a margin below it whatever the clock says; UCI's
// "movetime" uses it whole and bounds the clock's budget.
TEST(TimeBudgetTest, FixedTimePerMove) {
    struct Case {
        int fixedMoveMs;
        int moveTimeMs;  // -1: none
        int timed;       // with a clock of 5 minutes
        std::uint64_t soft;
        std::uint64_t hard;
        const char* what;
    };
    const Case cases[] = {
        {3000, -1, 1, 2900, 2900, "seconds: a tenth of a second to spare"},
        {500, -1, 1, 450, 450, "under a second: a tenth of it to spare"},
        {1, -1, 1, 1, 1, "a millisecond"},
        {-20, -1, 1, 30000 * 10 / 32, 30000 * 2, "less than nothing: the clock decides"},
        {MaxMoveTimeMs, -1, 1, MaxMoveTimeMs - 100, MaxMoveTimeMs - 100, "the largest setting"},
        {0, 500, 0, 1000, 500, "movetime alone"},
        {0, 100, 1, 200, 100, "movetime below the clock's budget"},
        {0, 99999, 1, 30000 * 10 / 32, 30000 * 2, "movetime above the clock's budget"},
        {0, 0, 0, 0, 0, "movetime 0: the first poll stops the search"},
        {0, -1, 0, None, None, "no clock at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchClock clock = clockOf(30000, 0, 0, 0);
        clock.classic = 1;  // the budgets without any overhead
        clock.timed = c.timed;
        clock.fixedMoveMs = c.fixedMoveMs;
        clock.moveTimeGiven = c.moveTimeMs >= 0;
        clock.moveTimeMs = c.moveTimeMs;
        const TimeLimits time = timeOf(clock);
        EXPECT_EQ(time.softMs, c.soft);
        EXPECT_EQ(time.hardMs, c.hard);
    }
}

// The Move Overhead, and the lag of the search's clock, come off both limits of every budget,
// leaving a move at least LeastMoveMs unless the budget itself was smaller.
TEST(TimeBudgetTest, MoveOverhead) {
    struct Case {
        int overheadMs;
        std::int64_t timeLeftCs;
        int incrementMs;
        int moveTimeMs;
        std::uint64_t soft;
        std::uint64_t hard;
        const char* what;
    };
    const std::uint64_t Lag = ClockLagMs;
    const Case cases[] = {
        {0, 30000, 0, 0, 9375 - Lag, 60000 - Lag, "none"},
        {10, 30000, 0, 0, 9365 - Lag, 59990 - Lag, "the default"},
        {1000, 30000, 0, 0, 8375 - Lag, 59000 - Lag, "a second"},
        {5000, 2000, 1000, 0, LeastMoveMs, 6000 - 5000 - Lag, "more than the soft limit (1625 ms)"},
        {100, 30, 300, 0, 309 - 100 - Lag, LeastMoveMs, "the hard limit (90 ms) held at the least"},
        {10, 1, 0, 0, 0, 2, "a budget below the least stays"},
        {100, 0, 0, 1000, 1900 - Lag, 900 - Lag, "movetime"},
        {1000, 0, 0, 500, LeastMoveMs, LeastMoveMs, "movetime shorter than the overhead"},
    };
    support::SettingsGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.moveOverheadMs = c.overheadMs;
        SearchClock clock = clockOf(c.timeLeftCs, 0, c.incrementMs, 0);
        clock.timed = c.timeLeftCs > 0;
        clock.moveTimeGiven = c.moveTimeMs > 0;
        clock.moveTimeMs = c.moveTimeMs;
        const TimeLimits time = timeOf(clock);
        EXPECT_EQ(time.softMs, c.soft);
        EXPECT_EQ(time.hardMs, c.hard);
    }
    // No budget, no overhead: a search without a clock stays unlimited.
    settings.moveOverheadMs = 100;
    SearchClock unlimited{};
    EXPECT_EQ(timeOf(unlimited).softMs, None);
    EXPECT_EQ(timeOf(unlimited).hardMs, None);
}

// Pondering has no time limit; the same clock without it (after the ponderhit) has the budget.
TEST(TimeBudgetTest, PonderingWaitsForThePonderhit) {
    support::SettingsGuard guard;
    SearchClock clock = clockOf(30, 0, 100, 0);
    clock.ponder = 1;
    const TimeLimits pondering = timeOf(clock);
    EXPECT_EQ(pondering.softMs, None);
    EXPECT_EQ(pondering.hardMs, None);
    clock.ponder = 0;
    const TimeLimits after = timeOf(clock);
    EXPECT_EQ(after.softMs, 300u / 32 + 100 - 10 - ClockLagMs);
    EXPECT_EQ(after.hardMs, 90u - 10 - ClockLagMs);
}

// A level searches within its node budget and, when a clock is given and the search was asked for
// no depth or node count of its own, holds its move until half the soft limit, at most the hard
// limit or LongestLevelHoldMs.
TEST(TimeBudgetTest, LevelsNodesAndHold) {
    struct Case {
        std::int64_t timeLeftCs;  // 0: no clock
        int incrementMs;
        int moveTimeMs;
        std::uint64_t nodes;
        int depthOrNodesAsked;
        int ponder;
        std::uint64_t nodeLimit;
        std::uint64_t hold;
        const char* what;
    };
    const StrengthLevel level = strengthForElo(1400);
    const std::uint64_t budget = level.nodes;
    const std::uint64_t Off = DefaultMoveOverheadMs + ClockLagMs;
    const Case cases[] = {
        {1000, 100, 0, 0, 0, 0, budget, (10000 / 32 + 100 - Off) / 2, "10 s + 0.1 s"},
        {1000, 0, 0, 0, 0, 0, budget, (10000 / 32 - Off) / 2, "10 s"},
        {90000, 10000, 0, 0, 0, 0, budget, LongestLevelHoldMs, "15 minutes + 10 s: held at the longest"},
        {30, 3000, 0, 0, 0, 0, budget, 90 - Off, "held at the hard limit"},
        {0, 0, 1000, 0, 0, 0, budget, 1000 - Off, "movetime"},
        {1000, 0, 0, 500, 1, 0, 500, 0, "a smaller node count asked for"},
        {1000, 0, 0, budget * 2, 1, 0, budget, 0, "a larger node count asked for"},
        {1000, 0, 0, 0, 1, 0, budget, 0, "a depth asked for"},
        {0, 0, 0, 0, 0, 0, budget, 0, "no clock"},
        {1000, 100, 0, 0, 0, 1, budget, 0, "pondering"},
    };
    support::SettingsGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchClock clock = clockOf(c.timeLeftCs, 0, c.incrementMs, 0);
        clock.timed = c.timeLeftCs > 0;
        clock.moveTimeGiven = c.moveTimeMs > 0;
        clock.moveTimeMs = c.moveTimeMs;
        clock.nodes = c.nodes;
        clock.depthOrNodesAsked = c.depthOrNodesAsked;
        clock.ponder = c.ponder;
        const SearchLimits limited = searchLimits(clock, level);
        EXPECT_EQ(limited.nodeLimit, c.nodeLimit);
        EXPECT_EQ(limited.time.holdMs, c.hold);
        // The level changes neither the time limits nor anything at full strength.
        const SearchLimits full = searchLimits(clock, StrengthLevel{});
        EXPECT_EQ(limited.time.softMs, full.time.softMs);
        EXPECT_EQ(limited.time.hardMs, full.time.hardMs);
        EXPECT_EQ(full.nodeLimit, c.nodes);
        EXPECT_EQ(full.time.holdMs, 0u);
    }
}

}  // namespace
