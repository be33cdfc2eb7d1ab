// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/quiescence.h"

#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "search_helpers.h"

namespace {

using searchtest::board;
using searchtest::moveStack;
using searchtest::searchState;

using searchtest::legalMove;
using searchtest::setFen;
using searchtest::text;

class QuiescenceTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }

    // A quiescence node for the side to move at the given ply, as the main search would call it.
    static int run(int alpha, int beta, int ply = 1) {
        const int side = board.sideToMove;
        return quiescenceSearch(searchState, checkersOf(board, side), side, ply, alpha, beta);
    }
};

TEST_F(QuiescenceTest, LazyMarginDecidesWhetherToEvaluate) {
    // White is a queen up in a quiet position: 950 of material.
    struct Case {
        int alpha;
        int beta;
        int expected;
        std::uint32_t evaluations;
    };
    const Case cases[] = {
        {749, 750, 750, 0},  // material - 200 reaches beta: beta at once, no evaluation
        {750, 751, 751, 1},  // one short: the stand-pat is evaluated, and it still fails high
    };
    for (const Case& c : cases) {
        setFen("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
        searchState.eval.evalCount = 0;
        EXPECT_EQ(run(c.alpha, c.beta), c.expected) << c.beta;
        EXPECT_EQ(searchState.eval.evalCount, c.evaluations) << c.beta;
    }
}

TEST_F(QuiescenceTest, HopelessNodeReturnsItsStaticScoreBelowAlpha) {
    // White is a queen down and has no capture. 200 below alpha the stand-pat is skipped and the
    // node falls back to one fresh evaluation; one point less and it evaluates twice.
    struct Case {
        int alpha;
        std::uint32_t evaluations;
    };
    const Case cases[] = {{-750, 1}, {-751, 2}};
    for (const Case& c : cases) {
        setFen("4k3/q7/8/8/8/8/8/4K3 w - - 0 1");
        const int expected = staticScore(searchState, White);
        ASSERT_LT(expected, c.alpha);
        searchState.eval.evalCount = 0;
        EXPECT_EQ(run(c.alpha, c.alpha + 100), expected) << c.alpha;
        EXPECT_EQ(searchState.eval.evalCount, c.evaluations) << c.alpha;
    }
}

TEST_F(QuiescenceTest, InCheckMateOrStaticScore) {
    // Mated: ply - 32000.
    setFen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(run(-32000, 32000, 5), 5 - 32000);
    EXPECT_EQ(run(-100, 100, 7), 7 - 32000);

    // In check with evasions that all fail low: the static score, neither alpha nor -32000. The
    // children at ply 63 return raw static scores, far below this window.
    setFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    const int expected = staticScore(searchState, White);
    EXPECT_EQ(run(5000, 5001, 62), expected);
    // Deeper children fail high against their own window and so score exactly alpha here.
    EXPECT_EQ(run(5000, 5001, 1), 5000);
}

TEST_F(QuiescenceTest, CaptureFilterByValueAndExchange) {
    // Each position has one tactical move for White; the count shows whether it was made.
    struct Case {
        const char* fen;
        bool searched;
        const char* why;
    };
    const Case cases[] = {
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", false, "queen takes a pawn defended by a pawn"},
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", false, "knight takes a pawn defended by a pawn"},
        {"4k3/8/2p5/3q4/8/8/8/3QK3 w - - 0 1", true, "queen takes a queen"},
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", true, "pawn takes a defended knight"},
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", true, "the king captures"},
        {"4k3/P7/8/8/8/8/8/4K2b w - - 0 1", true, "a promotion onto an attacked square"},
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", true, "a king evasion"},
        {"1k6/8/8/8/8/8/4QPPP/r6K w - - 0 1", true, "a block that loses the queen by exchange"},
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        searchState.quiescenceNodeCount = 0;
        run(-32000, 32000);
        EXPECT_EQ(searchState.quiescenceNodeCount > 0, c.searched) << c.why;
    }
}

TEST_F(QuiescenceTest, WinningCaptureIsFound) {
    setFen("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    const Move capture = legalMove("d1d5");
    ASSERT_NE(capture, 0);
    const MoveUndo saved = savedState(board);
    makeMove(board, capture, White);
    const int afterCapture = staticScore(searchState, White);
    takeBack(board, capture, White, saved);

    EXPECT_EQ(run(-32000, 32000), afterCapture);
}

TEST_F(QuiescenceTest, CapturesAreTriedByVictimWithTiesInListOrder) {
    // Generated: a2xb3 (pawn), b4xa5 (queen), Qd1xb3 (pawn), Qd1xd7 (queen). With a window nothing
    // can fail high in, every move is selected, and the row ends up in the order tried.
    setFen("4k3/3q4/8/q7/1P6/1p6/P7/3QK3 w - - 0 1");
    for (Move& m : moveStack[1]) m = 0;
    run(-32000, 32000);
    const char* expected[] = {"b4a5", "d1d7", "d1b3", "a2b3"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text(moveStack[1][i]), expected[i]) << i;
    EXPECT_EQ(moveStack[1][4], 0) << "four captures, no more";
}

TEST_F(QuiescenceTest, PlySixtyThreeReturnsTheStaticScoreAtOnce) {
    setFen("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    const int expected = staticScore(searchState, White);
    moveStack[63][0] = 77;  // a generator call would overwrite it with the capture d1d5
    searchState.eval.evalCount = 0;
    EXPECT_EQ(quiescenceSearch(searchState, 0, White, 63, -32000, 32000), expected);
    EXPECT_EQ(moveStack[63][0], 77);
    EXPECT_EQ(searchState.quiescenceNodeCount, 0u);
    EXPECT_EQ(searchState.eval.evalCount, 1u);
}

}  // namespace
