// SPDX-License-Identifier: GPL-3.0-or-later
// Kestrove: a chess engine. The front end drives it over standard input and output, in the
// dialect its first line chooses.
#include <cstdint>
#include <cstdio>

#include "game/bench.h"
#include "game/bookfile.h"
#include "game/settings.h"
#include "protocol/options.h"
#include "protocol/session.h"
#include "protocol/startup.h"
#include "protocol/xboard.h"
#include "search/hashtable.h"

int main(int argc, char** argv) {
    // Before anything else, so that --help and a mistyped option answer at once, without input.
    const EngineOptions options = readEngineOptions(argc, argv);
    const char* name = programNameOf(argc > 0 ? argv[0] : nullptr);
    if (options.action == OptionsBench) {
        // The bench's own output, then the speed in the form testing frameworks read.
        const BenchTotals totals = runBench(stdout, benchPositions, BenchPositionCount);
        if (totals.failed) return 1;
        std::printf("%llu nodes %.0f nps\n", totals.nodes, totals.nodesPerSecond);
        return 0;
    }
    if (options.hashMegabytes > 0) {
        const std::uint64_t requested = static_cast<std::uint64_t>(options.hashMegabytes);
        const std::uint64_t entries = setHashSize(requested);
        const std::uint64_t megabytes = hashMegabytesOf(entries);
        if (entries != hashEntriesFor(requested)) {
            std::fprintf(stderr, "%s: no memory for %llu MiB of tables; they keep %llu MiB\n", name,
                         static_cast<unsigned long long>(requested), static_cast<unsigned long long>(megabytes));
        }
    }
    if (options.threads > 0) settings.searchThreads = options.threads;
    if (options.moveOverheadMs >= 0) settings.moveOverheadMs = options.moveOverheadMs;
    if (options.elo > 0) {
        settings.limitStrength = 1;
        settings.elo = options.elo;
    }
    prepareEngine();
    // A start position the engine cannot play is a bad argument like any other, refused before
    // the front end is kept waiting on an engine that would never move.
    if (options.fen[0] != '\0' && !setUpClassicPosition(options.fen)) {
        std::fprintf(stderr, "%s: -sd needs a position in FEN that the engine can play, not '%s' (see %s --help)\n",
                     name, options.fen, name);
        return 2;
    }
    const BookSource book = selectEngineBook(options.bookFile);
    if (book == BookUnreadable) {
        std::fprintf(stderr, "%s: cannot read the book %s\n", name, options.bookFile);
        return 2;
    }
    // Standard output belongs to the front end; the choice is news only when it is not the
    // working directory's book, which the engine has always read.
    if (book == BookGiven || book == BookInstalled) std::fprintf(stderr, "%s: book %s\n", name, engineBookFile());
    return runSession(options);
}
