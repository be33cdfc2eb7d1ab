// SPDX-License-Identifier: GPL-3.0-or-later
// Deepening with several lines, with root moves left out, and with helper threads.
#include "search/deepening.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "search/threads.h"
#include "search_helpers.h"

namespace {

using searchtest::board;
using searchtest::legalMove;
using searchtest::searchState;
using searchtest::setFen;
using searchtest::text;

struct Line {
    int depth;
    int line;
    int lines;
    int score;
    std::string first;
    std::uint64_t nodes;
};

void collect(const IterationReport& report, void* context) {
    static_cast<std::vector<Line>*>(context)->push_back(
        {report.depth, report.line, report.lines, report.score, text(report.pv[0]), report.nodes});
}

class DeepeningTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }
    void TearDown() override { setSearchThreads(1); }

    // Deepens the set-up position to depth with the given lines and left-out moves, collecting
    // every report. The search is guarded as the engine's is (with several threads or lines) unless
    // guarded says otherwise.
    DeepeningResult deepen(int depth, int lines, const std::vector<Move>& excluded = {}, int threads = 1,
                           int guarded = -1) {
        reports.clear();
        DeepeningLimits limits{};
        limits.maxDepth = depth;
        limits.softLimitMs = ~std::uint64_t{0};
        limits.hardLimitMs = ~std::uint64_t{0};
        limits.report = collect;
        limits.reportContext = &reports;
        limits.lines = lines;
        limits.excluded = excluded.data();
        limits.excludedCount = static_cast<int>(excluded.size());
        limits.threads = setSearchThreads(threads);
        limits.guarded = guarded >= 0 ? guarded : threads > 1 || lines > 1;
        searchState.searchStartMs = currentTimeMs();
        return iterativeDeepening(searchState, limits);
    }

    // The reports of one iteration, in the order they came.
    std::vector<Line> iteration(int depth) const {
        std::vector<Line> found;
        for (const Line& l : reports) {
            if (l.depth == depth) found.push_back(l);
        }
        return found;
    }

    std::vector<Line> reports;
};

TEST_F(DeepeningTest, EveryIterationReportsItsLinesWithDistinctFirstMoves) {
    for (int threads : {1, 4}) {
        setFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        const DeepeningResult result = deepen(7, 3, {}, threads);
        // With helpers an iteration one of them completed first is reported as the main search's
        // own, and the shallower ones it skipped are not: the iterations reported come in order.
        int last = 0;
        for (const Line& l : reports) {
            EXPECT_GE(l.depth, last) << threads << " threads";
            last = l.depth;
        }
        EXPECT_EQ(last, 7) << threads << " threads";
        for (int depth = 1; depth <= 7; ++depth) {
            const std::vector<Line> lines = iteration(depth);
            if (lines.empty() && threads > 1) continue;
            ASSERT_EQ(lines.size(), 3u) << "depth " << depth << ", " << threads << " threads";
            std::set<std::string> firsts;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(lines[k].line, k + 1);
                EXPECT_EQ(lines[k].lines, 3);
                firsts.insert(lines[k].first);
            }
            EXPECT_EQ(firsts.size(), 3u) << "depth " << depth;
        }
        // The best line of the last iteration is the search's answer.
        EXPECT_EQ(text(result.bestMove), iteration(7)[0].first);
        EXPECT_EQ(result.score, iteration(7)[0].score);
    }
}

// Re8 mates, Nxb6 wins a rook, bxa5 a knight, and nothing else wins much. The captures come
// first in the move order and the quiet mate after them, so that the one pass of a guarded search
// must put a move it found late above the lines it had. The passes of one line each, as a playing
// level searches, find the same lines.
TEST_F(DeepeningTest, TheLinesAreRankedByScore) {
    struct Case {
        int guarded;
        int threads;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{1, 4}}) {
        searchtest::freshState();
        setFen("7k/5ppp/1r6/n2N4/1P6/8/5PPP/4R1K1 w - - 0 1");
        deepen(4, 3, {}, c.threads, c.guarded);
        const std::string where = std::to_string(c.threads) + " threads, guarded " + std::to_string(c.guarded);
        for (int depth = 1; depth <= 4; ++depth) {
            const std::vector<Line> lines = iteration(depth);
            if (lines.empty() && c.threads > 1) continue;
            ASSERT_EQ(lines.size(), 3u) << where << ", depth " << depth;
            EXPECT_EQ(lines[0].first, "e1e8") << where << ", depth " << depth;
            EXPECT_EQ(lines[0].score, 31999) << where << ", depth " << depth;
            EXPECT_EQ(lines[1].first, "d5b6") << where << ", depth " << depth;
            EXPECT_EQ(lines[2].first, "b4a5") << where << ", depth " << depth;
            EXPECT_GT(lines[1].score, lines[2].score + 100) << where << ", depth " << depth;
            EXPECT_GT(lines[2].score, 250) << where << ", depth " << depth;
        }
    }
}

TEST_F(DeepeningTest, TheSecondLineIsTheBestOfTheOtherMoves) {
    // Rd8 mates; every other move leaves an ordinary score.
    setFen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    deepen(4, 2);
    const std::vector<Line> lines = iteration(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "d1d8");
    EXPECT_EQ(lines[0].score, 31999);
    EXPECT_NE(lines[1].first, "d1d8");
    EXPECT_LT(lines[1].score, 1000);
}

TEST_F(DeepeningTest, NeverMoreLinesThanRootMoves) {
    // The king in the corner has two moves: a7 and b8.
    setFen("k7/8/2K5/8/8/8/8/7R b - - 0 1");
    deepen(3, 5);
    for (int depth = 1; depth <= 3; ++depth) {
        const std::vector<Line> lines = iteration(depth);
        ASSERT_EQ(lines.size(), 2u) << "depth " << depth;
        EXPECT_EQ(lines[1].lines, 2);
        EXPECT_NE(lines[0].first, lines[1].first);
    }
}

TEST_F(DeepeningTest, LeftOutRootMovesAreNeverSearched) {
    setFen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    const Move mate = legalMove("d1d8");
    DeepeningResult result = deepen(4, 1, {mate});
    EXPECT_NE(text(result.bestMove), "d1d8");
    for (const Line& l : reports) EXPECT_NE(l.first, "d1d8") << "depth " << l.depth;

    // Everything but one move left out: that move is the answer.
    setFen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    Move list[MaxMoves];
    int count = 0;
    generateMoves(board, checkersOf(board, White), White, list, count);
    std::vector<Move> allBut;
    const Move kept = legalMove("h2h3");
    for (int i = 0; i < count; ++i) {
        if (list[i] != kept) allBut.push_back(list[i]);
    }
    result = deepen(3, 3, allBut);
    EXPECT_EQ(result.bestMove, kept);
    for (const Line& l : reports) EXPECT_EQ(l.first, "h2h3");
    EXPECT_EQ(iteration(3).size(), 1u) << "one line: one move is left";
}

TEST_F(DeepeningTest, HelperThreadsAddTheirNodesAndStopWithTheMainSearch) {
    setFen("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    const DeepeningResult result = deepen(7, 1, {}, 4);
    EXPECT_EQ(searchThreads(), 4);
    ASSERT_NE(result.bestMove, 0);
    EXPECT_NE(legalMove(text(result.bestMove).c_str()), 0);
    const HelperCounts helpers = helperCounts();
    EXPECT_GT(helpers.nodes, 0u) << "the helpers searched";
    // The last report counts the helpers' nodes too, as far as they had reported them.
    ASSERT_FALSE(reports.empty());
    EXPECT_GE(reports.back().nodes, searchState.nodeCount + searchState.quiescenceNodeCount);
    // The helpers have left their search: a second search starts and ends the same way.
    EXPECT_NE(deepen(4, 1, {}, 4).bestMove, 0);
    EXPECT_EQ(setSearchThreads(1), 1);
    EXPECT_EQ(helperCounts().nodes, 0u) << "no helpers are left";
}

bool neverStop(void*) { return false; }

// Every setting of the main search reaches its helpers: each searches with the main search's
// limits, and differs only in what makes it a helper.
TEST_F(DeepeningTest, HelpersSearchWithTheMainSearchsSettings) {
    // The fields compared below: one that is added must join them (and this size).
    static_assert(sizeof(void*) != 8 || sizeof(DeepeningLimits) == 112, "compare the new field of DeepeningLimits");
    setFen("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    const std::vector<Move> excluded = {legalMove("c1g5"), legalMove("h2h3")};
    int context = 0;
    DeepeningLimits main{};
    main.maxDepth = 6;
    main.softLimitMs = 600000;
    main.hardLimitMs = 900000;
    main.nodeLimit = 500000000;
    main.stopPoll = neverStop;
    main.stopContext = &context;
    main.report = collect;
    main.reportContext = &reports;
    main.stopWhenMated = 1;
    main.fineClock = 1;
    main.finePolls = 1;
    main.threads = setSearchThreads(3);
    ASSERT_EQ(main.threads, 3);
    main.helperIndex = 0;
    main.lines = 2;
    main.guarded = 1;
    main.excluded = excluded.data();
    main.excludedCount = static_cast<int>(excluded.size());
    searchState.searchStartMs = currentTimeMs();
    const DeepeningResult result = iterativeDeepening(searchState, main);
    ASSERT_NE(result.bestMove, 0);
    waitForHelpers();
    for (int index = 1; index < main.threads; ++index) {
        const DeepeningLimits helper = helperSearchLimits(index);
        const std::string where = "helper " + std::to_string(index);
        // The same as the main search's.
        EXPECT_EQ(helper.maxDepth, main.maxDepth) << where;
        EXPECT_EQ(helper.stopWhenMated, main.stopWhenMated) << where;
        EXPECT_EQ(helper.fineClock, main.fineClock) << where;
        EXPECT_EQ(helper.finePolls, main.finePolls) << where;
        EXPECT_EQ(helper.threads, main.threads) << where;
        EXPECT_EQ(helper.guarded, main.guarded) << where;
        ASSERT_EQ(helper.excludedCount, main.excludedCount) << where;
        ASSERT_NE(helper.excluded, nullptr) << where;
        for (int i = 0; i < helper.excludedCount; ++i) EXPECT_EQ(helper.excluded[i], main.excluded[i]) << where;
        // What makes it a helper: its number, no limit of its own, one line, its own hooks.
        EXPECT_EQ(helper.helperIndex, index);
        EXPECT_EQ(helper.softLimitMs, ~std::uint64_t{0}) << where;
        EXPECT_EQ(helper.hardLimitMs, ~std::uint64_t{0}) << where;
        EXPECT_EQ(helper.nodeLimit, 0u) << where;
        EXPECT_EQ(helper.lines, 1) << where;
        EXPECT_NE(helper.stopPoll, nullptr) << where;
        EXPECT_NE(helper.stopPoll, main.stopPoll) << where;
        EXPECT_NE(helper.stopContext, main.stopContext) << where;
        EXPECT_NE(helper.report, main.report) << where;
        EXPECT_NE(helper.reportContext, main.reportContext) << where;
    }
}

// Black checks and White has one reply after another: each check keeps the remaining depth and
// so does each forced reply, and the checks go on, without repeating, as far as the last ply. The
// one-line search does not finish even its first iteration in millions of nodes. A guarded
// search, as several threads or lines have it, extends only near the root and goes four plies
// deep within the same nodes, alone and with helpers.
TEST_F(DeepeningTest, AGuardedSearchEndsLongCheckingSequences) {
    struct Case {
        int guarded;
        int threads;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{1, 4}}) {
        searchtest::freshState();
        setFen("2k5/3q4/7p/7p/7P/4b1K1/8/r1B2r2 b - - 8 80");
        DeepeningLimits limits{};
        limits.maxDepth = 4;
        limits.softLimitMs = ~std::uint64_t{0};
        limits.hardLimitMs = ~std::uint64_t{0};
        limits.nodeLimit = 1000000 * static_cast<std::uint64_t>(c.threads);  // counts every thread's nodes
        limits.guarded = c.guarded;
        limits.threads = setSearchThreads(c.threads);
        searchState.searchStartMs = currentTimeMs();
        const DeepeningResult result = iterativeDeepening(searchState, limits);
        const std::string where = std::to_string(c.threads) + " threads, guarded " + std::to_string(c.guarded);
        if (c.guarded) {
            EXPECT_EQ(result.depth, 4) << where;
            EXPECT_FALSE(searchState.searchStopped) << where << ": the node limit ended it";
        } else {
            EXPECT_LE(result.depth, 1) << where;
            EXPECT_TRUE(searchState.searchStopped) << where;
        }
    }
}

bool stopAtThirdPoll(void* context) { return ++*static_cast<int*>(context) >= 3; }

TEST_F(DeepeningTest, ACallerStopEndsTheHelpersToo) {
    setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    int polls = 0;
    DeepeningLimits limits{};
    limits.maxDepth = DeepestIteration;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    limits.stopPoll = stopAtThirdPoll;
    limits.stopContext = &polls;
    limits.threads = setSearchThreads(8);
    searchState.searchStartMs = currentTimeMs();
    const DeepeningResult result = iterativeDeepening(searchState, limits);
    EXPECT_EQ(polls, 3);
    EXPECT_NE(result.bestMove, 0);
    EXPECT_LT(result.depth, DeepestIteration);
}

// With fineClock the clock is read every 1024 nodes, with finePolls the input is polled every
// 4096 instead of every 65536: an expired limit stops the search at the first look at the clock.
TEST_F(DeepeningTest, FineClockAndPolls) {
    struct Case {
        int fineClock;
        int finePolls;
        std::uint64_t hardMs;
        std::uint64_t stopsAtNode;  // 0: the caller's third poll stops it
        std::uint64_t pollNodes[3];
    };
    const std::uint64_t never = ~std::uint64_t{0};
    const Case cases[] = {
        {0, 0, 0, 65536, {}},
        {1, 0, 0, 1024, {}},
        {1, 1, 0, 1024, {}},
        {1, 0, never, 0, {65536, 2 * 65536, 3 * 65536}},
        {1, 1, never, 0, {4096, 2 * 4096, 3 * 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fineClock) + " " + std::to_string(c.finePolls));
        searchtest::freshState();
        setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        struct Polls {
            int count;
            std::uint64_t nodes[3];
        } polls{};
        DeepeningLimits limits{};
        limits.maxDepth = DeepestIteration;
        limits.softLimitMs = never;
        limits.hardLimitMs = c.hardMs;
        limits.fineClock = c.fineClock;
        limits.finePolls = c.finePolls;
        limits.stopPoll = [](void* context) {
            Polls& p = *static_cast<Polls*>(context);
            p.nodes[p.count] = searchState.nodeCount;
            return ++p.count == 3;
        };
        limits.stopContext = &polls;
        searchState.searchStartMs = currentTimeMs() - 10;
        iterativeDeepening(searchState, limits);
        if (c.stopsAtNode != 0) {
            // A stopped search counts the calls it still makes on its way out.
            EXPECT_GE(searchState.nodeCount, c.stopsAtNode);
            EXPECT_LT(searchState.nodeCount, c.stopsAtNode + 512);
            EXPECT_EQ(polls.count, 0);
        } else {
            ASSERT_EQ(polls.count, 3);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(polls.nodes[i], c.pollNodes[i]) << i;
        }
    }
}

}  // namespace

// A search stopped inside an iteration keeps that iteration's line only when the line cannot be
// weaker than the last iteration's best move. The iteration searches first the root's table move;
// when that entry has been lost (overwritten, or never stored) another move comes first, and if
// the stop comes before the old best move's search is complete, the move taken first may be far
// worse. Here the root's entry is made to name a bishop left to be taken, and the search is
// stopped as soon as that move stands as the iteration's best.
struct LostRootEntry {
    Move bad;
    int depth;  // the iteration whose root entry is replaced
    int stoppedOnBad = 0;
};

void replaceRootEntry(const IterationReport& report, void* context) {
    const LostRootEntry& lost = *static_cast<LostRootEntry*>(context);
    if (report.depth == lost.depth - 1) storeMove(searchKeyFor(board, board.sideToMove), static_cast<int>(lost.bad));
}

bool stopOnBadMove(void* context) {
    LostRootEntry& lost = *static_cast<LostRootEntry*>(context);
    const SearchState& s = searchState;
    if (s.iterationDepth == lost.depth && s.pvLength[0] > 0 && s.pvTable[0][0] == lost.bad) {
        lost.stoppedOnBad = 1;
        return true;
    }
    return false;
}

TEST_F(DeepeningTest, AStoppedIterationDoesNotKeepAMoveTakenBeforeTheOldBest) {
    setFen("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    LostRootEntry lost{legalMove("f8a3"), 8};
    DeepeningLimits limits{};
    limits.maxDepth = lost.depth;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    limits.report = replaceRootEntry;
    limits.reportContext = &lost;
    limits.stopPoll = stopOnBadMove;
    limits.stopContext = &lost;
    searchState.searchStartMs = currentTimeMs();
    const DeepeningResult result = iterativeDeepening(searchState, limits);
    ASSERT_EQ(lost.stoppedOnBad, 1) << "the stop came while the bad move stood as the best";
    EXPECT_NE(result.bestMove, lost.bad);
    EXPECT_EQ(result.depth, lost.depth - 1);
    EXPECT_GT(result.score, -150) << "the score of the last finished iteration, not of the bishop's loss";
}
