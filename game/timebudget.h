// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the clock the front end reports into the search's two time limits.
#pragma once

#include <cstdint>

struct TimeLimits {
    std::uint64_t softMs;  // no new iteration after half of it; a steady search stops at it
    std::uint64_t hardMs;  // every search stops at it
};

// The budget is the side's remaining clock in centiseconds. With a number of moves per time
// control the budget is shared among the moves left in the control (plus one), else among 32; the
// increment (in milliseconds) is added whole. The hard limit is a fifth of the clock, or three
// tenths with an increment.
TimeLimits computeTimeLimits(std::int64_t budgetCs, int movesPerControl, int incrementMs, int plyClock);

// A fixed time per move: the move must be made within moveTimeMs, so both limits stand a little
// below it, leaving room for the search to notice and for the move to reach the front end.
TimeLimits fixedMoveLimits(int moveTimeMs);
