// SPDX-License-Identifier: GPL-3.0-or-later
// The think driver: the time budget, and the choice between the book and the search.
#include "game/think.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "search/score.h"
#include "search/search.h"
#include "search/threads.h"
#include "tests/search/search_helpers.h"
#include "tests/support.h"

namespace {

class ChooseMoveTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }
    void TearDown() override { book.bookInUse = 0; }

    static ThinkRequest request(int depth) {
        ThinkRequest r{};
        r.clock.maxDepth = depth;
        r.useBook = 1;
        return r;
    }

    // A book of one game for White whose only move is e2e4.
    static void bookOfOneMove() {
        for (int g = 0; g < BookGames; ++g) book.bookGameSide[g] = NoEngineGame;
        book.bookGameSide[0] = White;
        book.bookMoves[0][0] = support::moveByText("e2e4");
        book.bookMoves[0][1] = 0;
        book.bookGameCount[White] = 1;
        book.bookGameCount[Black] = 0;
        book.bookInUse = 1;
    }

    support::SettingsGuard guard;
};

TEST_F(ChooseMoveTest, NoLegalMoveMeansNothingToSearch) {
    for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}) {
        support::setUp(fen);
        const searchtest::Snapshot before = searchtest::takeSnapshot(gameBoard);
        ThinkResult result;
        EXPECT_EQ(chooseMove(request(4), result), 0) << fen;
        EXPECT_EQ(result.move, 0) << fen;
        EXPECT_EQ(mainSearch().nodeCount, 0u) << fen;
        searchtest::expectUnchanged(before, fen);
    }
}

TEST_F(ChooseMoveTest, ResultDescribesTheLastIteration) {
    support::setUp("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const searchtest::Snapshot before = searchtest::takeSnapshot(gameBoard);
    ThinkResult result;
    ASSERT_EQ(chooseMove(request(5), result), 1);
    EXPECT_EQ(result.depth, 5);
    EXPECT_EQ(result.score, mainSearch().iterationScores[5]);
    EXPECT_EQ(result.nodes, mainSearch().nodeCount);
    EXPECT_EQ(result.quiescenceNodes, mainSearch().quiescenceNodeCount);
    EXPECT_GT(result.evals, 0u);
    EXPECT_EQ(result.fromBook, 0);
    EXPECT_EQ(result.moveNumber, 10);
    ASSERT_GT(result.pvLength, 0);
    EXPECT_EQ(result.move, result.pv[0]);
    // Choosing plays nothing.
    searchtest::expectUnchanged(before, "after choosing");
}

TEST_F(ChooseMoveTest, SameTreeAsTheBareDeepening) {
    support::setUp("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    ThinkResult result;
    ASSERT_EQ(chooseMove(request(6), result), 1);
    const std::uint64_t nodes = result.nodes + result.quiescenceNodes;
    searchtest::freshState();
    searchtest::setFen("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
    EXPECT_EQ(searchToDepth(mainSearch(), 6), result.score);
    EXPECT_EQ(mainSearch().nodeCount + mainSearch().quiescenceNodeCount, nodes);
}

TEST_F(ChooseMoveTest, NodeLimitStopsTheSearch) {
    support::setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ThinkRequest r = request(20);
    r.clock.nodes = 5000;
    ThinkResult result;
    ASSERT_EQ(chooseMove(r, result), 1);
    EXPECT_NE(result.move, 0);
    // The limit is checked as each search node starts; the capture search below it runs on.
    EXPECT_GE(result.nodes + result.quiescenceNodes, 5000u);
    EXPECT_LT(result.nodes + result.quiescenceNodes, 6000u);
    EXPECT_LT(result.depth, 20);
}

TEST_F(ChooseMoveTest, TheCallerCanStopTheSearch) {
    support::setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ThinkRequest r = request(30);
    int polls = 0;
    r.stopPoll = [](void* context) { return ++*static_cast<int*>(context) >= 3; };
    r.stopContext = &polls;
    ThinkResult result;
    ASSERT_EQ(chooseMove(r, result), 1);
    EXPECT_EQ(polls, 3);
    EXPECT_NE(result.move, 0);
    EXPECT_LE(mainSearch().nodeCount, 3u * 65536 + 64 * 256);
}

// A mate for the side to move ends the deepening as soon as the iteration reaches it; a mate
// against the side to move ends it only when the caller asks, and the line and move stay those of
// the longer search.
TEST_F(ChooseMoveTest, AProvedMateEndsTheDeepening) {
    struct Case {
        const char* fen;
        int stopWhenMated;
        std::vector<int> depths;  // of the iterations reported
        const char* move;
    };
    const char* const mated = "k7/8/1K6/8/8/8/8/7R b - - 1 1";  // 1... Kb8 2. Rh8#
    const char* const mating = "k7/8/2K5/8/8/8/8/7R w - - 0 1";  // 1. Kb6 Kb8 2. Rh8#
    std::vector<int> all;
    for (int d = 1; d <= 12; ++d) all.push_back(d);
    const Case cases[] = {
        {mated, 1, {1, 2}, "a8b8"},
        {mated, 0, all, "a8b8"},
        {mating, 0, {1, 2, 3}, "c6b6"},
        {mating, 1, {1, 2, 3}, "c6b6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.stopWhenMated ? ", ends when mated" : ""));
        searchtest::freshState();
        support::setUp(c.fen);
        ThinkRequest r = request(12);
        r.stopWhenMated = c.stopWhenMated;
        std::vector<int> depths;
        std::vector<int> scores;
        struct Seen {
            std::vector<int>* depths;
            std::vector<int>* scores;
        } seen{&depths, &scores};
        r.report = [](const IterationReport& report, void* context) {
            static_cast<Seen*>(context)->depths->push_back(report.depth);
            static_cast<Seen*>(context)->scores->push_back(report.score);
        };
        r.reportContext = &seen;
        ThinkResult result;
        ASSERT_EQ(chooseMove(r, result), 1);
        EXPECT_EQ(depths, c.depths);
        EXPECT_EQ(support::text(result.move), c.move);
        EXPECT_EQ(result.depth, c.depths.back());
        EXPECT_EQ(result.score, scores.back());
        EXPECT_EQ(scores.back(), c.fen == mated ? matedAt(2) : matingAt(2));
    }
}

TEST_F(ChooseMoveTest, BookMoveIsTakenWithoutSearching) {
    support::setUp("");
    bookOfOneMove();
    ThinkResult result;
    ASSERT_EQ(chooseMove(request(8), result), 1);
    EXPECT_EQ(support::text(result.move), "e2e4");
    EXPECT_EQ(result.fromBook, 1);
    EXPECT_EQ(result.nodes + result.quiescenceNodes, 0u);
    EXPECT_EQ(result.evals, 0u);
    EXPECT_EQ(result.score, 0);
    // Without the book the same call searches.
    ThinkRequest noBook = request(2);
    noBook.useBook = 0;
    ASSERT_EQ(chooseMove(noBook, result), 1);
    EXPECT_EQ(result.fromBook, 0);
    EXPECT_GT(result.nodes, 0u);
}

TEST_F(ChooseMoveTest, BookWithoutGamesForTheSideIsSwitchedOff) {
    support::setUp("");
    bookOfOneMove();
    book.bookGameSide[0] = NoEngineGame;
    book.bookGameCount[White] = 0;
    ThinkResult result;
    ASSERT_EQ(chooseMove(request(2), result), 1);
    EXPECT_EQ(book.bookInUse, 0);
    EXPECT_EQ(result.fromBook, 0);
    EXPECT_EQ(result.depth, 2);
}

// The xboard dialects' request: the game's clock, or an unbounded budget when pondering, the
// depth limit and the book; a fixed time per move decides over the clock, and no Move Overhead is
// taken off unless the dialect asks for it.
TEST_F(ChooseMoveTest, GameRequestTakesTheGameSettings) {
    settings.maxDepth = 7;
    settings.timeLeft = 6000;
    settings.incrementMs = 500;
    settings.movesPerControl = 40;
    support::setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const ThinkRequest own = gameThinkRequest(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(own.clock.maxDepth, 7);
    EXPECT_EQ(own.useBook, 1);
    // Protocol 2's request; the classic dialect marks it its own and keeps the budget whole.
    EXPECT_EQ(own.clock.classic, 0);
    SearchClock classic = own.clock;
    classic.classic = 1;
    const std::uint64_t Overhead = DefaultMoveOverheadMs + ClockLagMs;
    const TimeLimits time = searchLimits(classic, StrengthLevel{}).time;
    EXPECT_EQ(time.softMs, 6000u * 10 / (40 - 2 + 1) + 500);
    EXPECT_EQ(time.hardMs, 6000u * 3);
    EXPECT_EQ(searchLimits(own.clock, StrengthLevel{}).time.softMs, time.softMs - Overhead);
    EXPECT_EQ(searchLimits(own.clock, StrengthLevel{}).time.hardMs, time.hardMs - Overhead);
    const ThinkRequest pondering = gameThinkRequest(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(searchLimits(pondering.clock, StrengthLevel{}).time.hardMs, 99999999u * 3 - Overhead);
    settings.moveTimeMs = 2000;
    EXPECT_EQ(searchLimits(gameClock(0), StrengthLevel{}).time.hardMs, 1900u - Overhead);
    EXPECT_EQ(searchLimits(gameClock(1), StrengthLevel{}).time.hardMs, 99999999u * 3 - Overhead);
    settings.moveTimeMs = 0;
    // Choosing plays nothing; the caller plays the move.
    settings.maxDepth = 3;
    support::setUp("6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1");
    ThinkResult result;
    ASSERT_EQ(chooseMove(gameThinkRequest(0, nullptr, nullptr, nullptr), result), 1);
    EXPECT_EQ(support::text(result.move), "d1d8");
    EXPECT_EQ(gameBoard.sideToMove, White);
}

}  // namespace
