// SPDX-License-Identifier: GPL-3.0-or-later
// What the xboard dialect prints when the engine thinks: thinking lines, the move line and the
// statistics line, and nothing but thinking lines while pondering.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "protocol/xboard.h"
#include "search/threads.h"
#include "tests/search/search_helpers.h"
#include "tests/support.h"

namespace {

using searchtest::legalMove;
using searchtest::setFen;
using searchtest::text;

// Each test sets up a position, lets the engine think or ponder once through thinkOutput, then
// compares the captured text, the returned code and what is left in the globals gameBoard,
// settings, book and mainSearch(). Because those globals outlive a test, a fresh state is set
// before each one.
class ThinkTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }
    // Runs even when a failed ASSERT leaves the test body early, so a book switched on by one test
    // cannot answer for the engine in the next.
    void TearDown() override { book.bookInUse = 0; }

    // The engine's turn (or a ponder search), and what it printed.
    static std::string thinkOutput(int pondering, int& result) {
        // The capture has to begin before the engine call and be collected after it; the engine's
        // code goes out through result because the return value carries the text.
        testing::internal::CaptureStdout();
        result = pondering ? ponder() : thinkAndPlay();
        return testing::internal::GetCapturedStdout();
    }

    // The number of output lines that match the pattern as a whole.
    static int count(const std::string& s, const std::regex& pattern) {
        int n = 0;
        std::size_t start = 0;
        while (start < s.size()) {
            std::size_t end = s.find('\n', start);
            // A last line without a newline is still tested: end becomes the size, and start then
            // moves past it, which ends the loop.
            if (end == std::string::npos) end = s.size();
            if (std::regex_match(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(end), pattern)) ++n;
            start = end + 1;
        }
        return n;
    }

    // Tests assign to settings and never put the old values back themselves; they rely on this
    // member, built anew with the fixture for each test.
    support::SettingsGuard guard;
};

// "%2d %5d %6d %9llu  " and the line, each move followed by a blank.
const std::regex thinkingLine(R"([ \d]\d [ \d-]{4}\d [ \d]{5}\d [ \d]{8}\d  ([a-h][1-8][a-h][1-8][qrbn]? )+)");

TEST_F(ThinkTest, NoLegalMoveMeansNothingToDo) {
    // Black is stalemated in the first position and mated on the back rank in the second, so
    // having no move is tried both without and with a check.
    const char* fens[] = {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"};
    for (const char* fen : fens) {
        for (int pondering : {0, 1}) {
            setFen(fen);
            const searchtest::Snapshot before = searchtest::takeSnapshot(gameBoard);
            int result = 0;
            EXPECT_EQ(thinkOutput(pondering, result), "") << fen;
            EXPECT_EQ(result, LoopContinue) << fen;
            searchtest::expectUnchanged(before, fen);
        }
    }
}

TEST_F(ThinkTest, MateInOneIsPlayedAfterOneIteration) {
    setFen("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    int result = 0;
    const std::string out = thinkOutput(0, result);
    // No depth limit is set here, so it is the mate that ends the search: the move line must
    // follow the depth 1 line directly. The 4 is the move number from the FEN.
    const std::regex expected(
        R"(^ 1 31999 [ \d]{5}\d [ \d]{8}\d  h5f7 \n4\. \.\.\. h5f7\n\nkibitz W: 31999 Nodes: \d+ QNodes: \d+ Evals: \d+ cs: \d+ knps: \d+\n1-0 \{White mates\}\n$)");
    EXPECT_TRUE(std::regex_search(out, expected)) << out;
    EXPECT_EQ(result, BlackMated);
    EXPECT_EQ(gameBoard.sideToMove, Black);
}

TEST_F(ThinkTest, WithoutPostOnlyTheMoveIsPrinted) {
    settings.postEnabled = 0;
    settings.maxDepth = 4;
    setFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    int result = 0;
    const std::string out = thinkOutput(0, result);
    // The whole output has to match, so a single thinking or statistics line would fail this.
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(10\. \.\.\. [a-h][1-8][a-h][1-8]\n)"))) << out;
    EXPECT_EQ(result, 0);
}

TEST_F(ThinkTest, EveryIterationReportsAndTheStatisticsFollowTheMove) {
    settings.maxDepth = 5;
    setFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    int result = 0;
    const std::string out = thinkOutput(0, result);
    EXPECT_EQ(count(out, thinkingLine), 5) << out;
    // The groups are the move, the score, Nodes, QNodes and Evals; time and speed vary from run to
    // run and are matched without being captured.
    const std::regex tail(R"(\n10\. \.\.\. ([a-h][1-8][a-h][1-8])\n\nkibitz W: (-?\d+) Nodes: (\d+) QNodes: (\d+) Evals: (\d+) cs: \d+ knps: \d+\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, tail)) << out;
    EXPECT_EQ(std::stoi(m[2]), mainSearch().iterationScores[5]);
    EXPECT_EQ(std::stoull(m[3]), mainSearch().nodeCount);
    EXPECT_EQ(std::stoull(m[4]), mainSearch().quiescenceNodeCount);
    EXPECT_GT(std::stoull(m[5]), 0u);
    // The last iteration's line starts with the move that was played, and its node count is that
    // of both searches, Nodes + QNodes.
    std::smatch last;
    // Group 1 only anchors the match to a line start, which leaves the node count in group 2 and
    // the first move of the line in group 3.
    ASSERT_TRUE(std::regex_search(out, last, std::regex(R"((^|\n) 5 [ \d-]{4}\d [ \d]{5}\d +(\d+)  (\S+) )")));
    EXPECT_EQ(last[3], m[1]);
    EXPECT_EQ(std::stoull(last[2]), std::stoull(m[3]) + std::stoull(m[4]));
    EXPECT_EQ(result, 0);
}

TEST_F(ThinkTest, PonderingSearchesButPlaysNothing) {
    settings.maxDepth = 3;
    setFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const searchtest::Snapshot before = searchtest::takeSnapshot(gameBoard);
    int result = 0;
    const std::string out = thinkOutput(1, result);
    EXPECT_EQ(result, LoopContinue);
    EXPECT_EQ(count(out, thinkingLine), 3) << out;
    // The dots appear in the move line and "kibitz" in the statistics line, so their absence shows
    // that neither was printed.
    EXPECT_EQ(out.find("..."), std::string::npos) << out;
    EXPECT_EQ(out.find("kibitz"), std::string::npos) << out;
    searchtest::expectUnchanged(before, "after pondering");
    // In integers 999999990 / 32 is 31249999, so the soft limit must be at least 31249999 ms, more
    // than eight hours.
    EXPECT_GT(mainSearch().softLimitMs, 99999999ULL * 10 / 32 - 1) << "pondering has an unbounded budget";
}

TEST_F(ThinkTest, DepthLimitBelowOnePlaysTheFirstLegalMove) {
    for (int depth : {0, -3}) {
        settings.maxDepth = depth;
        setFen(StartPositionFen);
        Move list[MaxMoves];
        int count = 0;
        generateMoves(gameBoard, 0, White, list, count);
        const Move first = list[0];
        int result = 0;
        const std::string out = thinkOutput(0, result);
        // The match covers the whole output, so no thinking line may come before the move.
        const std::regex expected("1\\. \\.\\.\\. " + text(first) +
                                  "\n\nkibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: \\d+ knps: 0\n");
        EXPECT_TRUE(std::regex_match(out, expected)) << depth << "\n" << out;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(gameBoard.sideToMove, Black);
        // Holds only while the first generated move is a pawn move; another generation order would
        // break this check although the engine played correctly.
        EXPECT_NE(gameBoard.kindBoards[Pawn] & squareBit[moveTo(first)], 0u);
    }
}

TEST_F(ThinkTest, DepthLimitAboveSixtyThreeStopsAtSixtyThree) {
    // Bare kings: every non-root node is a draw, so each iteration is tiny.
    settings.maxDepth = 100;
    setFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    int result = 0;
    const std::string out = thinkOutput(0, result);
    EXPECT_EQ(count(out, thinkingLine), 63) << out;
    // The score is padded to five columns after a blank, hence five blanks between 63 and 0.
    EXPECT_NE(out.find("\n63     0 "), std::string::npos) << out;
    EXPECT_NE(out.find("kibitz W: 0 "), std::string::npos) << out;
}

TEST_F(ThinkTest, AnEmptyOrOverdrawnClockStillPlaysAMove) {
    for (int clock : {0, -500}) {
        // With the limits misread as huge this would run all nine iterations.
        settings.timeLeft = clock;
        settings.maxDepth = 9;
        settings.postEnabled = 0;
        setFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        int result = 0;
        const std::string out = thinkOutput(0, result);
        ASSERT_TRUE(std::regex_match(out, std::regex(R"(1\. \.\.\. [a-h][1-8][a-h][1-8]\n)"))) << out;
        EXPECT_EQ(gameBoard.sideToMove, Black) << clock;
        // The bound is 65536 + 16384 = 81920 nodes: one polling interval plus room for the nodes
        // still counted while the stopped search unwinds.
        EXPECT_LE(mainSearch().nodeCount, 65536u + 64 * 256) << "stopped at the first poll, " << clock;
    }
}

TEST_F(ThinkTest, BookMovePrintsNoThinkingAndZeroStatistics) {
    setFen(StartPositionFen);
    const Move e4 = legalMove("e2e4");
    // The value 2 stands for neither side, so only the game entered in slot 0 below can supply a
    // move.
    for (int g = 0; g < BookGames; ++g) book.bookGameSide[g] = 2;
    book.bookGameSide[0] = White;
    book.bookMoves[0][0] = e4;
    book.bookMoves[0][1] = 0;
    book.bookGameCount[White] = 1;
    book.bookGameCount[Black] = 0;
    book.bookInUse = 1;

    int result = 0;
    const std::string out = thinkOutput(0, result);
    EXPECT_TRUE(std::regex_match(
        out, std::regex(R"(1\. \.\.\. e2e4\n\nkibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: \d+ knps: 0\n)")))
        << out;
    EXPECT_EQ(result, 0);
    // TearDown clears only bookInUse, so the game entered here is taken out by hand.
    book.bookGameSide[0] = 2;
    book.bookGameCount[White] = 0;
}

TEST_F(ThinkTest, BookWithoutGamesForTheSideIsSwitchedOff) {
    settings.maxDepth = 2;
    setFen(StartPositionFen);
    for (int g = 0; g < BookGames; ++g) book.bookGameSide[g] = 2;
    book.bookGameCount[White] = 0;
    book.bookGameCount[Black] = 0;
    book.bookInUse = 1;
    int result = 0;
    const std::string out = thinkOutput(0, result);
    // The test set this flag to 1, so thinking itself must have cleared it; the normal search then
    // runs and reports both iterations.
    EXPECT_EQ(book.bookInUse, 0);
    EXPECT_EQ(count(out, thinkingLine), 2) << out;
}

}  // namespace
