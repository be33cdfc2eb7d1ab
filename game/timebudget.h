// SPDX-License-Identifier: GPL-3.0-or-later
// The time manager: what a dialect knows of the clock for the coming search, turned into the
// search's limits. Every search of every dialect, and the clock that starts at a ponderhit, takes
// its limits from searchLimits alone.
#pragma once

#include <cstdint>

#include "game/strength.h"

inline constexpr std::uint64_t NoTimeLimit = ~std::uint64_t{0};

// A search answers up to this much after its limit: it reads a clock of whole milliseconds every
// 1024 nodes, and then has to leave the search and write its move (measured: up to 4 ms on a busy
// machine). Where an overhead is taken off, this is taken off with it, so that the move comes at
// least the overhead before the limit.
inline constexpr std::uint64_t ClockLagMs = 5;
// The least time a move is left once the overhead is taken off: enough for the search to find a
// move at all. A budget that is smaller already stays as it is.
inline constexpr std::uint64_t LeastMoveMs = 5;
// The longest a level holds back a move that its node budget found early.
inline constexpr std::uint64_t LongestLevelHoldMs = 3000;

// The time-keeping half of the limits, in milliseconds from the start of the search.
struct TimeLimits {
    std::uint64_t softMs;  // no new iteration after half of it; a steady search stops at it
    std::uint64_t hardMs;  // every search stops at it
    std::uint64_t holdMs;  // a level's move is not played before it (0: played at once)
};

// What a dialect says of the clock for one search.
struct SearchClock {
    // The side's clock: its remaining time in centiseconds, the increment in milliseconds, and
    // with a number of moves per time control (xboard's "level") or a number of moves to the
    // next control (UCI's "movestogo") the moves its time is for. No clock: no time limit.
    int timed;
    std::int64_t timeLeftCs;
    int incrementMs;
    int movesPerControl;  // 0 or less: none
    int movesToGo;        // 0: none; else it decides, whatever movesPerControl says
    int plyClock;         // the game's, for the moves played in the control
    // A fixed time per move: xboard's "st" (0: none) leaves a margin below it, UCI's "movetime"
    // (an upper bound on the clock's budget, when given) does not.
    int fixedMoveMs;
    int moveTimeGiven;
    int moveTimeMs;
    int maxDepth;
    std::uint64_t nodes;  // 0: none
    // The search runs on the opponent's time: no time limit until the ponderhit, when the limits
    // of the clock above start, counted from the start of the search.
    int ponder;
    int depthOrNodesAsked;  // the search was asked for a depth or a node count of its own
    // The classic dialect: its budget exactly as it has always been, with no Move Overhead, and
    // its clock read only when the search polls its input.
    int classic;
};

struct SearchLimits {
    TimeLimits time;
    int maxDepth;
    std::uint64_t nodeLimit;  // 0: none
    int fineClock;            // the search looks at the clock often (DeepeningLimits)
};

// The limits of a search with this clock at this level. The budget of a clock shares the
// remaining time among the moves left in the control (plus one), else among 32, and adds the
// increment whole; the hard limit is a fifth of the clock, or three tenths with an increment. The
// Move Overhead of the settings and ClockLagMs are then taken off both limits (except in the
// classic dialect), never leaving less than LeastMoveMs, and the clock is read finely enough for the search to end
// well within it. A level searches within its node budget, and when a clock is given and neither a
// depth nor a node count was asked for, its move waits until about the time that the clock gives
// a search at full strength (half the soft limit, at most the hard limit and LongestLevelHoldMs).
SearchLimits searchLimits(const SearchClock& clock, const StrengthLevel& level);
