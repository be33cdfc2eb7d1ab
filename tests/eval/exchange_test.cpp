// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange: swap sequences on one square, worked out by hand, with x-rays on both sides,
// kings that never recapture and en-passant captures.
#include "eval/exchange.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

// The legal move of the side to move whose coordinate text is text, or 0.
Move findMove(const char* text) {
    const int side = board.sideToMove;
    generateMoves(board, checkersOf(board, side), side, moveStack[0], moveCount[0]);
    for (int i = 0; i < moveCount[0]; ++i) {
        char out[6];
        if (std::strcmp(moveText(moveStack[0][i], out), text) == 0) return moveStack[0][i];
    }
    return 0;
}

}  // namespace

TEST(StaticExchange, SwapSequences) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int expected;
    };
    const Case cases[] = {
        {"quiet move to a safe square", StartPositionFen, "g1f3", 0},
        {"knight onto a pawn-guarded square", "4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", "d2e4", -290},
        {"black knight onto a pawn-guarded square", "4k3/8/8/8/8/8/4P3/4K1n1 b - - 0 1", "g1f3", -290},
        {"pawn takes loose knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 290},
        {"black pawn takes loose knight", "4k3/8/8/8/3p4/4N3/8/4K3 b - - 0 1", "d4e3", 290},
        // min(100, -(950 - 100))
        {"queen takes guarded pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},
        // The e1 rook joins once e2 has gone: 500, 0, 500.
        {"rook x-ray behind the mover", "4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2e7", 500},
        {"same without the second rook", "4r1k1/4r3/8/8/8/8/4R3/6K1 w - - 0 1", "e2e7", 0},
        // RxP, RxR, RxR, then the d8 queen behind the black rook recaptures.
        {"x-ray behind the recapturer", "3q2k1/3r4/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", -400},
        {"same without the queen", "6k1/3r4/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", 100},
        // Black recaptures with the knight before the queen, so White stops after NxN: 100 - 290.
        // Black recaptures with the knight before the queen, so White stops after NxN: 100 - 290.
        {"knight recaptures before queen", "3qk3/8/5n2/3p4/8/2N5/8/3RK3 w - - 0 1", "c3d5", -190},
        // Ne5 takes before Ba8: f3, Nxf3, Nxf3, Bxf3 leaves White a pawn down.
        {"knight recaptures before bishop", "b3k3/8/8/4n3/8/8/3N1P2/4K3 w - - 0 1", "f2f3", -100},
        // Ra6 takes before Qe5, so Rf2 can win the rook back and the queen then takes: 290 down.
        {"rook recaptures before queen", "8/1k1N4/r7/4q3/8/8/5RK1/8 w - - 0 1", "d7f6", -290},
        // bxc5 bxc5 Nxc5: the pawn goes first and the knight ends it.
        {"pawn recaptures before knight", "k7/8/1p6/5R2/1PK1n3/8/8/8 w - - 0 1", "f5c5", -500},
        // Of two queens the one on the lower square goes first; the e6 queen still screens Re7.
        {"lowest square first", "8/4R3/4q3/8/3K4/8/3kqN2/8 w - - 0 1", "f2e4", -290},
        // Rh8, Nxh8, Bxh8: the knight, not the rook, is what the bishop wins back.
        {"value on the square follows the capturer", "2R5/5n2/4K3/8/3B4/8/8/7k w - - 0 1", "c8h8", -210},
        {"only the king defends", "8/8/8/3k4/3p4/8/8/3QK3 w - - 0 1", "d1d4", 100},
        {"king takes a loose pawn", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        {"en passant recaptured", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        // A pushed pawn uncovers the queen behind it on the file.
        {"push uncovers a queen", "8/8/8/8/8/7P/2k2K2/7q w - - 0 1", "h3h4", -100},
        // cxd4 Nxd4 Bxd4: only the capturing pawn leaving c3 lets the b2 bishop in.
        {"pawn uncovers a bishop", "4k3/8/8/5n2/3n4/2P5/1B6/4K3 w - - 0 1", "c3d4", 290},
        {"same without the bishop", "4k3/8/8/5n2/3n4/2P5/8/4K3 w - - 0 1", "c3d4", 190},
        // The recapturing d3 pawn uncovers the white bishop on c4.
        {"pawn recapture uncovers a bishop", "K7/3k4/8/8/2B5/3p4/2Q5/8 w - - 0 1", "c2e2", -850},
        // Qxh4 uncovers Ra4 along the rank, Qxe5 uncovers Bh8 along the diagonal.
        {"queen recapture uncovers a rook", "8/1k6/8/8/R5q1/6Q1/1K6/8 w - - 0 1", "g3h4", 0},
        {"queen recapture uncovers a bishop", "7B/8/k4q2/8/5B2/8/8/6K1 w - - 0 1", "f4e5", 0},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        const Move move = findMove(c.move);
        ASSERT_NE(move, 0) << c.name << ": no legal " << c.move;
        const BoardState before = board;
        EXPECT_EQ(staticExchange(board, move), c.expected) << c.name;
        EXPECT_LE(staticExchange(board, move), pieceValue[moveCaptured(move)]) << c.name;
        for (int s = 0; s < 2; ++s) EXPECT_EQ(board.sideBoards[s], before.sideBoards[s]) << c.name;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(board.kindBoards[k], before.kindBoards[k]) << c.name;
        EXPECT_EQ(board.positionKey, before.positionKey) << c.name;
    }
}
