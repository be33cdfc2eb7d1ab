// SPDX-License-Identifier: GPL-3.0-or-later
// Several best lines as a front end is to see them. The search finds an iteration's lines one
// after the other; the front end is shown each iteration's lines as one set, best first, all of
// the same depth, once the set is complete, so that no line runs a depth ahead of the others and
// the first line is the one the move comes from.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/deepening.h"

// The most lines a set holds: as many as a front end may ask for.
inline constexpr int LineSetMax = 64;

// One root line of an iteration, as the search reported it.
struct ReportedLine {
    int depth;
    int score;
    int pvLength;
    Move pv[MaxSearchPly];
};

struct LineSets {
    IterationHook forward;  // the front end's hook: told of each line of a set, best first
    void* forwardContext;
    // A search that ends with its last set incomplete sends the lines it found; with this set
    // they are completed by the earlier set's other lines (with their earlier depth), so that a
    // front end that keeps one row per rank sees no line twice and none left over.
    int completeCutSets;
    int runningDepth;
    int runningCount;
    ReportedLine running[LineSetMax];
    int doneCount;  // the last complete set, best first
    ReportedLine done[LineSetMax];
    std::uint64_t nodes;  // of the latest report, shown on every line of a set
    int elapsedMs;
    int sentCount;  // the set sent last, best first
    ReportedLine sent[LineSetMax];
};

// The line of a report, kept.
void keepReportedLine(ReportedLine& line, const IterationReport& report);

// Starts the sets of a new search.
void startLineSets(LineSets& sets, IterationHook forward, void* forwardContext, int completeCutSets);

// An IterationHook whose context is a LineSets: keeps the line, and sends the set once it holds
// every line of its iteration.
void collectLineSet(const IterationReport& report, void* context);

// Once the search has ended: sends the lines of an iteration it cut short, and returns the best
// line of the last set sent, null when none was.
const ReportedLine* finishLineSets(LineSets& sets);
