// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uciclock.h"

#include <cstdint>

#include "game/settings.h"

namespace {

// Clocks come in centiseconds from some front ends and the time a side searched is measured here,
// not where the clock runs: a gain this small is that difference, not an increment.
constexpr int MinGainMs = 20;
// Both gains must have come within this many full moves; with pondering through an adapter every
// other gain can be hidden (the adapter works out the clock itself for a ponder search, without
// the increment).
constexpr int RecentMoves = 4;

}  // namespace

void forgetClocks(UciClockHistory& history) { history = UciClockHistory{}; }

void noteClock(UciClockHistory& history, int side, int movesPlayed, int clockMs) {
    const int follows = history.known && history.side == side &&
                        (movesPlayed == history.movesPlayed || movesPlayed == history.movesPlayed + 1);
    // A clock that shows the same reading at the next move although the side searched does not
    // run (a front end that keeps no clock of its own sends the same numbers every move): what it
    // "gained" is only the time searched, and taking it for an increment would make each search
    // longer than the one before. It adds no gain; those seen before age as usual.
    const int standsStill = follows && movesPlayed == history.movesPlayed + 1 && clockMs == history.clockMs &&
                            history.usedMs >= MinGainMs;
    if (!follows) {
        // Another game, or a jump in this one: what the clocks showed before is no guide.
        history.gains = 0;
    } else if (!standsStill) {
        const std::int64_t gain =
            std::int64_t{clockMs} - (std::int64_t{history.clockMs} - std::int64_t{history.usedMs});
        if (gain >= MinGainMs) {
            history.gainMs[1] = history.gainMs[0];
            history.gainMoves[1] = history.gainMoves[0];
            history.gainMs[0] = static_cast<int>(gain < MaxIncrementMs ? gain : MaxIncrementMs);
            history.gainMoves[0] = movesPlayed;
            if (history.gains < 2) ++history.gains;
        }
    }
    history.known = 1;
    history.side = side;
    history.movesPlayed = movesPlayed;
    history.clockMs = clockMs;
    history.usedMs = 0;
}

void noteNoClock(UciClockHistory& history) { history.known = 0; }

void noteClockUsed(UciClockHistory& history, int usedMs) {
    if (history.known) history.usedMs = usedMs > 0 ? usedMs : 0;
}

int shownIncrementMs(const UciClockHistory& history, int movesPlayed) {
    if (history.gains < 2 || movesPlayed - history.gainMoves[1] > RecentMoves) return 0;
    return history.gainMs[0] < history.gainMs[1] ? history.gainMs[0] : history.gainMs[1];
}
