// SPDX-License-Identifier: GPL-3.0-or-later
// The bench as a program of its own, for the developers: the same run as the engine's "bench"
// argument, with the signature as its last line.
#include <cstdio>
#include <cstring>

#include "game/bench.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
            std::printf("Usage: bench\n"
                        "Searches a fixed set of positions to fixed depths, each from empty tables, and\n"
                        "prints per position and in total the nodes and the time. The last line, Bench: N,\n"
                        "is the search's signature: it changes whenever the search tree does.\n");
            return 0;
        }
        std::fprintf(stderr, "bench: unexpected argument '%s'; it takes none (see bench --help)\n", argv[1]);
        return 2;
    }
    const BenchTotals totals = runBench(stdout, benchPositions, BenchPositionCount);
    return totals.failed ? 1 : 0;
}
