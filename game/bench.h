// SPDX-License-Identifier: GPL-3.0-or-later
// The bench: fixed-depth searches of a fixed set of positions, for a node count that changes
// whenever the search tree changes (the signature, "Bench: N") and a speed figure. Every position
// starts from empty tables and move-ordering memory, so the count does not depend on the order of
// the positions or on earlier runs.
#pragma once

#include <cstdio>

struct BenchPosition {
    const char* fen;
    const char* moves;  // game moves played before the search, blank-separated; may be empty
    int depth;
};

extern const BenchPosition benchPositions[];
extern const int BenchPositionCount;

struct BenchTotals {
    int positions = 0;             // searched
    unsigned long long nodes = 0;  // of every search, capture search included
    double seconds = 0;            // of search, without the set-up of the positions
    double nodesPerSecond = 0;
    int failed = 0;                // 1 when a position could not be played; nothing after it ran
};

// Builds the lookup tables, then searches the positions in order and prints to out one line per
// position and the totals, the last line "Bench: N" with N the nodes of all of them. A position
// whose moves cannot be played is reported on standard error and ends the run.
BenchTotals runBench(std::FILE* out, const BenchPosition* positions, int count);
