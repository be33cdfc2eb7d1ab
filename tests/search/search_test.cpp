// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "board/tables.h"
#include "moves/makemove.h"
#include "game/game.h"
#include "platform/platform.h"
#include "search/deepening.h"
#include "search_helpers.h"

namespace {

using searchtest::board;
using searchtest::moveCount;
using searchtest::moveStack;
using searchtest::searchState;

using searchtest::legalMove;
using searchtest::setFen;
using searchtest::storedBound;
using searchtest::text;

class SearchTest : public testing::Test {
protected:
    void SetUp() override { searchtest::freshState(); }

    // One node for the side to move, with its true check set.
    static int node(int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed) {
        const int side = board.sideToMove;
        return search(searchState, checkersOf(board, side), side, depth, ply, alpha, beta, pvNode, nullAllowed);
    }

    // Makes a move of the side to move, calls f, and takes the move back as the search does.
    template <class F>
    static void withMove(Move move, F f) {
        const int side = board.sideToMove;
        const MoveUndo saved = savedState(board);
        makeMove(board, move, side);
        board.sideToMove = side ^ 1;
        f();
        board.sideToMove = side;
        takeBack(board, move, side, saved);
    }

    static void playGame(const char* moves) {
        std::string list = moves;
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            const std::string move = list.substr(start, end - start);
            const Move m = legalMove(move.c_str());
            ASSERT_NE(m, 0) << move;
            ASSERT_EQ(playGameMove(m), 0) << move;
            start = end + 1;
        }
        board = gameBoard;
    }
};

TEST_F(SearchTest, MateInOneScoresAtOnceWithAOneMoveLine) {
    struct Case {
        const char* fen;
        const char* mate;
    };
    const Case cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4"},
    };
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(c.fen);
        EXPECT_EQ(searchToDepth(searchState, 6), 31999) << c.fen;
        EXPECT_EQ(searchState.iterationDepth, 1) << "the deepening ends with the first iteration";
        EXPECT_EQ(searchState.pvLength[0], 1) << c.fen;
        EXPECT_EQ(text(searchState.pvTable[0][0]), c.mate) << c.fen;
    }
}

TEST_F(SearchTest, MatingTableMoveEndsThePrincipalNodeAtOnce) {
    setFen("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    storeMove(searchKeyFor(board, White), legalMove("h5f7"));
    moveStack[1][0] = 0;  // generating Black's replies would write one here
    EXPECT_EQ(node(1, 1, -32000, 32000, 1, 0), 31999 - 1);
    EXPECT_EQ(searchState.nodeCount, 2u) << "this node and the mated child, nothing else";
    EXPECT_EQ(moveStack[1][0], 0) << "no list was generated";
    EXPECT_FALSE(storedBound(boundKey(board, White, 1)).present);
    EXPECT_EQ(searchState.pvLength[1], 2);
    EXPECT_EQ(text(searchState.pvTable[1][1]), "h5f7");
}

TEST_F(SearchTest, RootFirstMoveFlagsAScoreDrop) {
    // Qxd5 is tried first and stays best, so only the first move's test decides the flag.
    const char* fen = "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1";
    setFen(fen);
    int first = 0;
    withMove(legalMove("d1d5"),
             [&] { first = -search(searchState, checkersOf(board, Black), Black, 1, 1, -32000, 32000, 1, 1); });

    struct Case {
        int previousAbove;  // previous iteration's score minus the first move's
        int before;
        int expected;
    };
    const Case cases[] = {{10, 1, 0}, {30, 1, 0}, {40, 1, 0}, {41, 0, 1}, {200, 0, 1}, {-1000, 1, 0}};
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(fen);
        searchState.iterationDepth = 2;
        searchState.iterationScores[1] = first + c.previousAbove;
        searchState.scoreDropped = c.before;
        EXPECT_EQ(node(2, 0, -32000, 32000, 1, 0), first);
        EXPECT_EQ(searchState.scoreDropped, c.expected) << c.previousAbove;
    }
}

TEST_F(SearchTest, LaterRootMoveNearThePreviousScoreClearsTheDrop) {
    // The table makes the root try Qd4 first, which loses the queen; Qxd5 then takes over.
    const char* fen = "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1";
    setFen(fen);
    int blunder = 0;
    int best = 0;
    withMove(legalMove("d1d4"),
             [&] { blunder = -search(searchState, checkersOf(board, Black), Black, 1, 1, -32000, 32000, 1, 1); });
    searchtest::freshState();
    withMove(legalMove("d1d5"),
             [&] { best = -search(searchState, checkersOf(board, Black), Black, 1, 1, -32000, 32000, 1, 1); });
    ASSERT_LT(blunder, best - 60);

    for (int above : {19, 20}) {
        searchtest::freshState();
        setFen(fen);
        storeMove(searchKeyFor(board, White), legalMove("d1d4"));
        searchState.iterationDepth = 2;
        searchState.iterationScores[1] = best + above;
        ASSERT_EQ(node(2, 0, -32000, 32000, 1, 0), best);
        EXPECT_EQ(text(searchState.pvTable[0][0]), "d1d5");
        EXPECT_EQ(searchState.scoreDropped, above < 20 ? 0 : 1) << above;
    }
}

TEST_F(SearchTest, MatedAndStalematedInsideTheTree) {
    struct Case {
        const char* fen;
        int ply;
        int depth;
        int expected;
    };
    const Case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, 1, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4, 3, 0},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1, 1, 1 - 32000},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 6, 2, 6 - 32000},
    };
    for (const Case& c : cases) {
        setFen(c.fen);
        for (int pvNode : {0, 1}) {
            EXPECT_EQ(node(c.depth, c.ply, -32000, 32000, pvNode, 1 - pvNode), c.expected) << c.fen << " ply " << c.ply;
        }
    }
}

TEST_F(SearchTest, AnEarlierOccurrenceDrawsInsideTheTree) {
    // After the queens go out and back, the position of the game's start stands again.
    const char* start = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* again = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 4 3";

    setFen(again);  // the same position and clocks without the history
    const int fresh = node(3, 1, -32000, 32000, 1, 0);
    ASSERT_NE(fresh, 0) << "the position itself must not be level for this test to mean anything";
    const std::uint64_t freshNodes = searchState.nodeCount;
    ASSERT_GT(freshNodes, 1u);

    searchtest::freshState();
    setFen(start);
    playGame("f3g3 e7d8 g3f3 d8e7");
    ASSERT_EQ(board.plyClock, 4 | 4 << 11);
    EXPECT_EQ(node(3, 1, -32000, 32000, 1, 0), 0);
    EXPECT_EQ(searchState.nodeCount, 1u) << "a repeated node returns before any work";

    // At the root the draw tests are skipped: the root searches its moves.
    searchState.nodeCount = 0;
    EXPECT_EQ(searchToDepth(searchState, 2), node(2, 0, -32000, 32000, 1, 0));
    EXPECT_GT(searchState.nodeCount, 1u);
}

TEST_F(SearchTest, FiftyMoveRuleAtNonRootNodes) {
    struct Case {
        int halfmoves;
        bool drawn;
    };
    const Case cases[] = {{99, false}, {100, true}, {150, true}};
    for (const Case& c : cases) {
        searchtest::freshState();
        const std::string fen = "4k3/8/8/8/8/8/4P3/R3K3 w - - " + std::to_string(c.halfmoves) + " 80";
        setFen(fen.c_str());
        const int score = node(2, 1, -32000, 32000, 1, 0);
        if (c.drawn) {
            EXPECT_EQ(score, 0) << c.halfmoves;
            EXPECT_EQ(searchState.nodeCount, 1u) << c.halfmoves;
        } else {
            EXPECT_GT(score, 400) << c.halfmoves;
        }
        // The root never calls its own position drawn.
        EXPECT_GT(node(2, 0, -32000, 32000, 1, 0), 400) << c.halfmoves;
    }
}

TEST_F(SearchTest, BareMinorPiecesDrawOnlyRightAfterAnIrreversibleMove) {
    struct Case {
        const char* fen;
        bool drawn;
    };
    const Case cases[] = {
        {"8/8/4k3/8/2n5/8/3B4/4K3 w - - 0 1", true},   // bishop against knight
        {"8/8/4k3/8/2n5/8/3B4/4K3 w - - 3 1", true},
        {"8/8/4k3/8/2n5/8/3B4/4K3 w - - 4 1", false},  // four plies on: only repetition and fifty count
        {"8/8/4k3/8/8/8/3N4/4K3 w - - 0 1", true},     // knight alone
        {"8/8/4k3/8/8/8/8/4K3 w - - 0 1", true},       // bare kings
        {"8/8/4k3/8/8/8/3NN3/4K3 w - - 0 1", false},   // two knights are three pieces
        {"8/8/4k3/8/8/4P3/3B4/4K3 w - - 0 1", false},  // a pawn
    };
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(c.fen);
        const int score = node(2, 1, -32000, 32000, 1, 0);
        if (c.drawn) {
            EXPECT_EQ(score, 0) << c.fen;
            EXPECT_EQ(searchState.nodeCount, 1u) << c.fen;
        } else {
            EXPECT_GT(searchState.nodeCount, 1u) << c.fen;
        }
    }
}

TEST_F(SearchTest, NullMoveOnlyWhereAllowed) {
    // White is far ahead and the window far below: a null move fails high at once. Without one,
    // the first move searched fails high and lands in the move table.
    struct Case {
        const char* fen;
        int depth;
        int pvNode;
        int nullAllowed;
        bool upperBoundAboveAlpha;
        bool expectNull;
        const char* why;
    };
    const char* rookQueen = "4k3/pppp4/8/8/8/8/PPPP4/R2QK3 w - - 0 1";
    const Case cases[] = {
        {rookQueen, 2, 0, 1, false, true, "queen and rook"},
        {"4k3/pppp4/8/8/8/8/PPPP4/1N1QK3 w - - 0 1", 3, 0, 1, false, true, "queen and knight"},
        {rookQueen, 2, 1, 1, false, false, "principal node"},
        {rookQueen, 2, 0, 0, false, false, "right after a null move"},
        {rookQueen, 1, 0, 1, false, false, "depth 1"},
        {rookQueen, 2, 0, 1, true, false, "an upper bound above alpha"},
        {"4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1", 2, 0, 1, false, false, "king and one piece"},
        {"4r1k1/pppp4/8/8/8/8/PPPPR3/3QK3 w - - 0 1", 2, 0, 1, false, false, "the rook is pinned"},
        {"4k3/pppp4/8/8/7b/8/PPPP4/R2QK3 w - - 0 1", 2, 0, 1, false, false, "in check"},
    };
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(c.fen);
        const std::uint64_t bkey = boundKey(board, White, c.depth);
        if (c.upperBoundAboveAlpha) storeUpperBound(bkey, 5000);
        const int expectedNullScore = staticScore(searchState, White);  // Black has no capture after the pass

        EXPECT_EQ(node(c.depth, 1, -1000, -999, c.pvNode, c.nullAllowed), -999) << c.why;
        const bool movesSearched = probeMove(searchKeyFor(board, White)) != 0;
        EXPECT_EQ(movesSearched, !c.expectNull) << c.why;
        if (c.expectNull) {
            // The bound stored is the null-move score itself, not beta.
            const searchtest::StoredBound bound = storedBound(bkey);
            EXPECT_TRUE(bound.present && !bound.upper) << c.why;
            EXPECT_EQ(bound.score, expectedNullScore) << c.why;
        }
    }
}

TEST_F(SearchTest, MoveCutOffStoresTheMoveScore) {
    setFen("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    // No capture, no killer, no history: the first generated move is tried first.
    const Move first = [] {
        generateMoves(board, 0, White, moveStack[1], moveCount[1]);
        return moveStack[1][0];
    }();
    int expected = 0;
    withMove(first, [&] { expected = -staticScore(searchState, Black); });

    EXPECT_EQ(node(1, 1, -1000, -999, 0, 1), -999);
    const searchtest::StoredBound bound = storedBound(boundKey(board, White, 1));
    EXPECT_TRUE(bound.present && !bound.upper);
    EXPECT_EQ(bound.score, expected);
    EXPECT_EQ(probeMove(searchKeyFor(board, White)), first);
}

TEST_F(SearchTest, PrincipalNodeStoresAlphaOnlyWhenNeverRaised) {
    setFen("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    EXPECT_EQ(node(1, 1, 5000, 6000, 1, 0), 5000);
    searchtest::StoredBound bound = storedBound(boundKey(board, White, 1));
    EXPECT_TRUE(bound.present && bound.upper);
    EXPECT_EQ(bound.score, 5000);

    searchtest::freshState();
    const int score = node(1, 1, -6000, 6000, 1, 0);
    EXPECT_GT(score, -6000);
    EXPECT_FALSE(storedBound(boundKey(board, White, 1)).present);
    EXPECT_NE(probeMove(searchKeyFor(board, White)), 0);
}

TEST_F(SearchTest, OnlyQuietCutOffsTeachKillersAndHistory) {
    // With nothing learned yet, a capture is tried first, or else the first generated move. Each
    // of these positions fails high on that first move.
    struct Case {
        const char* fen;
        bool quiet;
    };
    const Case cases[] = {
        {"4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", false},     // Qxd5
        {"4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1", true},  // a king move
        {"8/P6k/8/8/8/8/NB6/KN6 w - - 0 1", true},         // a7-a8=Q, a promotion that captures nothing
    };
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(c.fen);
        generateMoves(board, 0, White, moveStack[1], moveCount[1]);
        const Move first = moveStack[1][0];
        if (c.quiet) {
            EXPECT_EQ(moveCaptured(first), NoPiece) << c.fen;
        }

        EXPECT_EQ(node(1, 1, 0, 1, 0, 0), 1) << c.fen;
        EXPECT_EQ(probeMove(searchKeyFor(board, White)), c.quiet ? first : legalMove("d1d5")) << c.fen;
        long historyTotal = 0;
        for (int h : searchState.memory.historyCounts) historyTotal += h;
        if (c.quiet) {
            EXPECT_EQ(searchState.memory.killerMoves[1], first) << c.fen;
            EXPECT_EQ(searchState.memory.historyCounts[historyIndex(first)], 1) << c.fen;
            EXPECT_EQ(historyTotal, 1) << c.fen;
        } else {
            EXPECT_EQ(searchState.memory.killerMoves[1], 0) << c.fen;
            EXPECT_EQ(historyTotal, 0) << c.fen;
        }
        for (int ply = 0; ply < 128; ++ply) {
            if (ply != 1) {
                EXPECT_EQ(searchState.memory.killerMoves[ply], 0) << ply;
            }
        }
    }
}

TEST_F(SearchTest, CheckAndSingleReplyExtendOnePlyTogether) {
    // The child's depth shows in the bound key under which the child stores its result.
    struct Case {
        const char* fen;
        const char* move;
        int extension;
        const char* why;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0, "quiet move"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1, "check"},
        {"k7/8/8/8/8/8/5RPP/r6K w - - 0 1", "f2f1", 1, "the only reply"},
        {"8/4Q3/8/k7/8/8/6PP/4r2K w - - 0 1", "e7e1", 1, "the only reply, giving check"},
    };
    const int depth = 3;
    for (const Case& c : cases) {
        searchtest::freshState();
        setFen(c.fen);
        const Move move = legalMove(c.move);
        ASSERT_NE(move, 0) << c.why;
        node(depth, 1, 5000, 5001, 0, 0);  // every move fails low, so every move is searched
        for (int childDepth = depth - 1; childDepth <= depth + 1; ++childDepth) {
            bool stored = false;
            withMove(move, [&] { stored = storedBound(boundKey(board, Black, childDepth)).present; });
            EXPECT_EQ(stored, childDepth == depth - 1 + c.extension) << c.why << " depth " << childDepth;
        }
    }
}

TEST_F(SearchTest, PlySixtyThreeIsNotCounted) {
    setFen("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    const int expected = staticScore(searchState, White);
    searchState.pvLength[63] = 0;
    EXPECT_EQ(search(searchState, 0, White, 5, 63, -32000, 32000, 1, 0), expected);
    EXPECT_EQ(searchState.nodeCount, 0u);
    EXPECT_EQ(searchState.pvLength[63], 63);
}

TEST_F(SearchTest, LimitsAreReadEvery65536Nodes) {
    const std::uint64_t never = ~std::uint64_t{0};
    struct Case {
        std::uint64_t soft;
        std::uint64_t hard;
        int dropped;
        bool stops;
    };
    const Case cases[] = {
        {never, never, 0, false}, {never, 0, 0, true}, {0, never, 0, true},
        {0, never, 1, false},     {0, 0, 1, true},
    };
    setFen(StartPositionFen);
    for (const Case& c : cases) {
        searchState.searchStopped = 0;
        searchState.scoreDropped = c.dropped;
        searchState.softLimitMs = c.soft;
        searchState.hardLimitMs = c.hard;
        searchState.searchStartMs = currentTimeMs() - 1000;
        searchState.nodeCount = 65535;  // this node is number 65536, and polls
        const int score = node(1, 0, -32000, 32000, 1, 0);
        EXPECT_EQ(searchState.searchStopped != 0, c.stops) << c.soft << " " << c.hard << " " << c.dropped;
        if (c.stops) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(searchState.nodeCount, 65536u);
        }
    }

    // A stopped search keeps counting the calls it still makes, and each returns 0.
    searchState.searchStopped = 1;
    searchState.nodeCount = 10;
    EXPECT_EQ(node(4, 1, -100, 100, 0, 1), 0);
    EXPECT_EQ(searchState.nodeCount, 11u);
}

TEST_F(SearchTest, ExpiredLimitStopsAtTheFirstPollNotBefore) {
    setFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const int unhurried = node(2, 0, -32000, 32000, 1, 0);
    ASSERT_LT(searchState.nodeCount, 65536u);

    // Time ran out before the search began: a search smaller than one poll interval still finishes.
    searchtest::freshState();
    searchState.softLimitMs = searchState.hardLimitMs = 0;
    searchState.searchStartMs = currentTimeMs() - 1000;
    EXPECT_EQ(node(2, 0, -32000, 32000, 1, 0), unhurried);
    EXPECT_EQ(searchState.searchStopped, 0);

    // A large one stops, and leaves the position as it was.
    searchtest::freshState();
    searchState.softLimitMs = searchState.hardLimitMs = 0;
    searchState.searchStartMs = currentTimeMs() - 1000;
    const searchtest::Snapshot before = searchtest::takeSnapshot(board);
    node(9, 0, -32000, 32000, 1, 0);
    EXPECT_EQ(searchState.searchStopped, 1);
    EXPECT_GE(searchState.nodeCount, 65536u);
    searchtest::expectUnchanged(before, "after a stopped search");
}

TEST_F(SearchTest, CollidingTableMovesNeverReachTheBoard) {
    // Move words that are wrong for this position, as a key collision could deliver them. The
    // search must behave exactly as with an empty slot.
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    setFen(fen);
    const int clean = node(3, 0, -32000, 32000, 1, 0);
    const std::uint64_t cleanNodes = searchState.nodeCount;
    const std::uint64_t cleanQuiescence = searchState.quiescenceNodeCount;

    const auto word = [](int from, int to, int piece, int side, int captured, int promotion) {
        return from | to << 6 | promotion << 12 | piece << 15 | side << 18 | captured << 19;
    };
    const Move bogus[] = {
        word(20, 28, Knight, White, 0, 0),           // nothing stands on e3
        word(12, 20, Bishop, Black, 0, 0),           // a Black move offered to White
        word(21, 60, Queen, White, King, 0),         // takes the king
        word(36, 44, Knight, White, 0, 0),           // a quiet move onto an occupied square
        word(35, 43, Pawn, White, Pawn, 0),          // a capture onto an empty square
        word(21, 53, Queen, White, Pawn, 0),         // Qf3xf7 jumping the knight on f6
        word(12, 20, Bishop, White, 0, 0),           // a bishop moving straight
        word(10, 26, Pawn, White, 0, 0),             // c2-c4 through the knight on c3
        word(36, 53, Knight, White, Pawn, Bishop),   // a knight that promotes
        word(8, 16, Pawn, White, 0, Queen),          // a pawn promoting on the third rank
        0x400000 | word(36, 53, Knight, White, Pawn, 0),  // a bit beyond the move word
    };
    for (Move m : bogus) {
        searchtest::freshState();
        setFen(fen);
        const bool legal = [&] {
            const int side = board.sideToMove;
            generateMoves(board, checkersOf(board, side), side, moveStack[0], moveCount[0]);
            for (int i = 0; i < moveCount[0]; ++i) {
                if (moveStack[0][i] == m) return true;
            }
            return false;
        }();
        if (legal) continue;  // only wrong words are of interest here
        storeMove(searchKeyFor(board, White), m);
        const searchtest::Snapshot before = searchtest::takeSnapshot(board);
        EXPECT_EQ(node(3, 0, -32000, 32000, 1, 0), clean) << std::hex << m;
        EXPECT_EQ(searchState.nodeCount, cleanNodes) << std::hex << m;
        EXPECT_EQ(searchState.quiescenceNodeCount, cleanQuiescence) << std::hex << m;
        searchtest::expectUnchanged(before, "after a colliding table move");
    }
}

TEST_F(SearchTest, SearchFromAFreshStateRepeatsExactly) {
    // What the bench relies on: cleared tables and ordering memory make a search reproducible,
    // whatever was searched before.
    struct Result {
        int score;
        std::uint64_t nodes;
        std::uint64_t quiescence;
        std::vector<Move> line;
    };
    const auto searchFresh = [](const char* fen) {
        searchtest::freshState();
        setFen(fen);
        Result r{searchToDepth(searchState, 6), searchState.nodeCount, searchState.quiescenceNodeCount, {}};
        r.line.assign(searchState.pvTable[0], searchState.pvTable[0] + searchState.pvLength[0]);
        return r;
    };
    const char* fen = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";
    const Result first = searchFresh(fen);
    searchFresh("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Result again = searchFresh(fen);
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(again.nodes, first.nodes);
    EXPECT_EQ(again.quiescence, first.quiescence);
    EXPECT_EQ(again.line, first.line);

    // Without the clearing, the same search runs differently.
    setFen(fen);
    clearSearchMemory(searchState.memory);
    searchToDepth(searchState, 6);
    EXPECT_NE(searchState.nodeCount, first.nodes);
}

// Plays the root line move by move, each one found among the generated moves, and takes it back.
bool principalVariationIsLegal() {
    struct Undo {
        Move move;
        MoveUndo saved;
    };
    Undo undo[64];
    int made = 0;
    bool legal = true;
    for (int i = 0; i < searchState.pvLength[0] && legal; ++i) {
        const int side = board.sideToMove;
        generateMoves(board, checkersOf(board, side), side, moveStack[i], moveCount[i]);
        legal = false;
        for (int j = 0; j < moveCount[i]; ++j) legal = legal || moveStack[i][j] == searchState.pvTable[0][i];
        if (!legal) break;
        undo[made++] = {searchState.pvTable[0][i], savedState(board)};
        makeMove(board, searchState.pvTable[0][i], side);
        board.sideToMove = side ^ 1;
    }
    while (made > 0) {
        const Undo& u = undo[--made];
        board.sideToMove ^= 1;
        takeBack(board, u.move, board.sideToMove, u.saved);
    }
    return legal;
}

TEST_F(SearchTest, PositionIsRestoredAfterEverySearchOfALongGame) {
    const char* starts[] = {
        StartPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* start : starts) {
        searchtest::freshState();
        setFen(start);
        for (int ply = 0; ply < 40; ++ply) {
            const searchtest::Snapshot before = searchtest::takeSnapshot(board);
            searchToDepth(searchState, 4);
            searchtest::expectUnchanged(before, std::string(start) + " ply " + std::to_string(ply));
            EXPECT_EQ(searchKey(board), before.state.keyHistory[before.historyEnd]) << "the key is the recorded one";
            if (HasFailure()) return;
            ASSERT_GT(searchState.pvLength[0], 0);
            EXPECT_TRUE(principalVariationIsLegal()) << start << " ply " << ply;
            if (playGameMove(searchState.pvTable[0][0]) != 0) break;
        }
    }
}

// Other sizes have entries of their own; back at the default size, a search is node for node the
// one of a fresh start at the default size, whatever size came between.
TEST_F(SearchTest, TheDefaultSizeSearchesAsBeforeAfterAnyOtherSize) {
    struct Result {
        int score;
        std::uint64_t nodes;
        std::uint64_t quiescence;
        bool operator==(const Result&) const = default;
    };
    const auto searchFresh = [] {
        searchtest::freshState();
        setFen("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1");
        const int score = searchToDepth(searchState, 6);
        return Result{score, searchState.nodeCount, searchState.quiescenceNodeCount};
    };
    const Result atDefault = searchFresh();
    for (std::uint64_t megabytes : {std::uint64_t{1}, std::uint64_t{16}, std::uint64_t{256}}) {
        ASSERT_EQ(setHashSize(megabytes), hashEntriesFor(megabytes));
        const Result other = searchFresh();
        if (megabytes == 1) {
            EXPECT_NE(other.nodes, atDefault.nodes) << "the smallest tables hold less";
        }
        ASSERT_EQ(setHashSize(DefaultHashMegabytes), HashEntries);
        EXPECT_EQ(searchFresh(), atDefault) << "after " << megabytes << " MiB";
    }
}

// With every key cut to its low 16 bits, all positions share their check bits and each slot of
// the smallest tables serves thousands of them: nodes are handed other positions' bounds and
// moves all the time. The search must still keep to legal moves along a legal line and leave its
// position as it found it, alone and with helpers filling the same tables; a clear afterwards,
// with the helpers idle, empties the tables.
TEST_F(SearchTest, CollidingKeysNeverMakeTheSearchPlayAnIllegalMove) {
    struct KeepKeys {
        std::vector<std::uint64_t> saved{std::begin(zobristKeys), std::end(zobristKeys)};
        ~KeepKeys() {
            std::copy(saved.begin(), saved.end(), zobristKeys);
            setSearchThreads(1);
            setHashSize(DefaultHashMegabytes);
            clearHashTables();
        }
    } keep;
    for (std::uint64_t& key : zobristKeys) key &= 0xFFFF;
    ASSERT_EQ(setHashSize(SmallestHashMegabytes), std::uint64_t{1} << 16);
    const char* starts[] = {
        StartPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    };
    int foreign = 0;  // moves found for a child of a root that do not fit that child
    for (int threads : {1, 3}) {
        for (const char* start : starts) {
            clearHashTables();
            setFen(start);
            for (int ply = 0; ply < 8; ++ply) {
                const std::string where = std::string(start) + " threads " + std::to_string(threads) + " ply " +
                                          std::to_string(ply);
                const searchtest::Snapshot before = searchtest::takeSnapshot(board);
                DeepeningLimits limits{};
                limits.maxDepth = 5;
                limits.softLimitMs = ~std::uint64_t{0};
                limits.hardLimitMs = ~std::uint64_t{0};
                limits.threads = setSearchThreads(threads);
                searchState.searchStartMs = currentTimeMs();
                iterativeDeepening(searchState, limits);
                searchtest::expectUnchanged(before, where);
                if (HasFailure()) return;
                ASSERT_GT(searchState.pvLength[0], 0) << where;
                EXPECT_TRUE(principalVariationIsLegal()) << where;

                const int side = board.sideToMove;
                generateMoves(board, checkersOf(board, side), side, moveStack[0], moveCount[0]);
                for (int i = 0; i < moveCount[0]; ++i) {
                    withMove(moveStack[0][i], [&] {
                        const Move found = probeMove(searchKey(board));
                        foreign += found != 0 && !tableMoveFits(board, found, side ^ 1, checkersOf(board, side ^ 1));
                    });
                }
                if (playGameMove(searchState.pvTable[0][0]) != 0) break;
                board = gameBoard;
            }
        }
        clearHashTables();
        std::uint64_t left = 0;
        const HashTables& tables = engine.tables;
        for (std::uint64_t i = 0; i <= tables.indexMask; ++i) left += (tables.bound[i] | tables.move[i]) != 0;
        EXPECT_EQ(left, 0u) << threads << " threads";
    }
    EXPECT_GT(foreign, 20) << "the tables hand the search other positions' moves";
}

}  // namespace
