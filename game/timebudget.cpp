// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/timebudget.h"

#include "board/types.h"

namespace {

constexpr int DefaultMovesToGo = 32;
constexpr int MoveTimeMarginMs = 100;  // at most; a tenth of a short move time

}  // namespace

TimeLimits computeTimeLimits(std::int64_t budgetCs, int perControl, int incrementMs, int plyClock) {
    // A clock that has run out (front ends send negative times) leaves no budget, not a huge one.
    if (budgetCs < 0) budgetCs = 0;
    const int movesPlayed = movesPlayedOf(plyClock);
    const std::int64_t movesToGo =
        perControl > 0 ? std::int64_t{perControl} - movesPlayed % perControl + 1 : DefaultMovesToGo;
    std::int64_t soft = budgetCs * 10 / movesToGo + incrementMs;
    if (soft < 0) soft = 0;
    const std::int64_t hard = budgetCs * (incrementMs != 0 ? 3 : 2);
    return TimeLimits{static_cast<std::uint64_t>(soft), static_cast<std::uint64_t>(hard)};
}

TimeLimits fixedMoveLimits(int moveTimeMs) {
    std::int64_t limit = moveTimeMs > 0 ? moveTimeMs : 0;
    const std::int64_t margin = limit / 10 < MoveTimeMarginMs ? limit / 10 : MoveTimeMarginMs;
    limit -= margin;
    return TimeLimits{static_cast<std::uint64_t>(limit), static_cast<std::uint64_t>(limit)};
}
