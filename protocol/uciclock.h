// SPDX-License-Identifier: GPL-3.0-or-later
// What the clocks of a UCI game show of its increment. Some front ends leave the increment out of
// "go" or round it down: an adapter that passes on whole seconds turns a tenth of a second into
// none, and a budget without the increment spends less of the clock than the side really has.
// Between two searches of the same side its clock loses the time the side searched and gains the
// increment, so what the clock gained beyond that is the increment the game really gives.
#pragma once

struct UciClockHistory {
    int known;        // the side's previous search left a clock reading
    int side;         // the side of that search
    int movesPlayed;  // the game's full moves at that search
    int clockMs;      // the side's clock that its "go" gave
    int usedMs;       // how long the side's clock ran in it: from "go", or from "ponderhit", to
                      // "bestmove"; 0 for a ponder search stopped without a ponderhit
    int gains;        // gains seen so far, up to two
    int gainMs[2];    // the last two gains, newest first
    int gainMoves[2];  // the full moves at which each was seen
};

// A new game: nothing known.
void forgetClocks(UciClockHistory& history);

// A "go" of side at the game's full move movesPlayed, with the side's clock: takes what the clock
// gained since the side's previous search, when this one follows it in the same game (the next
// move, or the same move again after a stopped ponder search), and starts a new reading. A clock
// that reads the same at the next move although the side searched does not run, and shows no
// increment.
void noteClock(UciClockHistory& history, int side, int movesPlayed, int clockMs);

// A "go" that runs no clock of the side (a fixed depth, "infinite", no clock given): the next
// search has nothing to compare its clock with.
void noteNoClock(UciClockHistory& history);

// The side's clock ran usedMs in the search of the last noteClock.
void noteClockUsed(UciClockHistory& history, int usedMs);

// The increment the clocks have shown at the game's full move movesPlayed: the smaller of the
// last two gains while both are recent, else 0. A single jump of the clock (a new time control, a
// clock set by hand) shows nothing, and neither does a game whose clock never gains.
int shownIncrementMs(const UciClockHistory& history, int movesPlayed);
