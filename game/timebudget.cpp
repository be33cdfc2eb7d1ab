// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/timebudget.h"

#include "board/types.h"
#include "game/settings.h"

namespace {

constexpr int DefaultMovesToGo = 32;
constexpr std::int64_t MoveTimeMarginMs = 100;  // at most; a tenth of a short move time

TimeLimits clockBudget(const SearchClock& clock) {
    // A clock that has run out (front ends send negative times) leaves no budget, not a huge one.
    const std::int64_t budgetCs = clock.timeLeftCs > 0 ? clock.timeLeftCs : 0;
    const int perControl = clock.movesPerControl;
    std::int64_t movesToGo = DefaultMovesToGo;
    if (clock.movesToGo > 0) {
        movesToGo = std::int64_t{clock.movesToGo} + 1;
    } else if (perControl > 0) {
        movesToGo = std::int64_t{perControl} - movesPlayedOf(clock.plyClock) % perControl + 1;
    }
    std::int64_t soft = budgetCs * 10 / movesToGo + clock.incrementMs;
    if (soft < 0) soft = 0;
    const std::int64_t hard = budgetCs * (clock.incrementMs != 0 ? 3 : 2);
    return TimeLimits{static_cast<std::uint64_t>(soft), static_cast<std::uint64_t>(hard), 0};
}

// A fixed time per move that must not be overrun: both limits stand a little below it, leaving
// room for the search to notice and for the move to reach the front end.
TimeLimits fixedMoveBudget(int moveTimeMs) {
    std::int64_t limit = moveTimeMs > 0 ? moveTimeMs : 0;
    const std::int64_t margin = limit / 10 < MoveTimeMarginMs ? limit / 10 : MoveTimeMarginMs;
    limit -= margin;
    return TimeLimits{static_cast<std::uint64_t>(limit), static_cast<std::uint64_t>(limit), 0};
}

std::uint64_t lessOverhead(std::uint64_t limitMs, std::uint64_t overheadMs) {
    if (limitMs == NoTimeLimit) return limitMs;
    if (limitMs >= overheadMs + LeastMoveMs) return limitMs - overheadMs;
    return limitMs < LeastMoveMs ? limitMs : LeastMoveMs;
}

}  // namespace

SearchLimits searchLimits(const SearchClock& clock, const StrengthLevel& level) {
    SearchLimits limits{};
    limits.maxDepth = clock.maxDepth;
    limits.nodeLimit = clock.nodes;
    TimeLimits& time = limits.time;
    time = TimeLimits{NoTimeLimit, NoTimeLimit, 0};
    if (clock.fixedMoveMs > 0) {
        time = fixedMoveBudget(clock.fixedMoveMs);
    } else if (clock.timed) {
        time = clockBudget(clock);
    }
    if (clock.moveTimeGiven) {
        // The whole time is used: no iteration starts after it, and it stops the one running.
        const std::uint64_t ms = static_cast<std::uint64_t>(clock.moveTimeMs > 0 ? clock.moveTimeMs : 0);
        if (ms < time.hardMs) time.hardMs = ms;
        if (2 * ms < time.softMs) time.softMs = 2 * ms;
    }
    const int hasBudget = time.hardMs != NoTimeLimit;
    limits.fineClock = !clock.classic;
    if (!clock.classic && hasBudget) {
        const std::uint64_t overhead =
            (settings.moveOverheadMs > 0 ? static_cast<std::uint64_t>(settings.moveOverheadMs) : 0) + ClockLagMs;
        time.softMs = lessOverhead(time.softMs, overhead);
        time.hardMs = lessOverhead(time.hardMs, overhead);
    }
    if (level.limited) {
        if (limits.nodeLimit == 0 || limits.nodeLimit > level.nodes) limits.nodeLimit = level.nodes;
        if (hasBudget && !clock.depthOrNodesAsked) {
            std::uint64_t hold = time.softMs / 2;
            if (hold > time.hardMs) hold = time.hardMs;
            if (hold > LongestLevelHoldMs) hold = LongestLevelHoldMs;
            time.holdMs = hold;
        }
    }
    if (clock.ponder) time = TimeLimits{NoTimeLimit, NoTimeLimit, 0};
    return limits;
}
