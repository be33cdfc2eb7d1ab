// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation: every term checked on small positions whose totals are worked out by hand
// in the comments, plus the invariants the search relies on (symmetry, untouched board, counter).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "board/fen.h"
#include "moves/setup.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;

// The caches and counter of the evaluations these tests make; static for its size.
EvalState evalState;
using boardtest::moveCount;
using boardtest::moveStack;

struct SideCase {
    const char* name;
    const char* fen;
    int side;
    int total;
    int units;
};

void expectSideTotals(const SideCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const SideCase& c = cases[i];
        setPosition(board, c.fen);
        int units = 0;
        EXPECT_EQ(evaluateSide(board, c.side, units), c.total) << c.name << ": " << c.fen;
        EXPECT_EQ(units, c.units) << c.name << ": " << c.fen;
        // The whole score, taken with the pawn structure's record and an empty score cache, must
        // be the one counted pawn by pawn.
        std::fill(std::begin(evalState.evalCache), std::end(evalState.evalCache), 0);
        EXPECT_EQ(evaluate(evalState, board, c.side), evaluatePlain(board, c.side)) << c.name << ": " << c.fen;
    }
}

// The same position with ranks mirrored and colours swapped (placement and side to move only).
std::string flipped(const std::string& fen) {
    const std::size_t space = fen.find(' ');
    const std::string placement = fen.substr(0, space);
    std::string ranks[8];
    int rank = 0;
    for (const char c : placement) {
        if (c == '/') {
            ++rank;
            continue;
        }
        char swapped = c;
        if (c >= 'a' && c <= 'z') swapped = static_cast<char>(c - 32);
        if (c >= 'A' && c <= 'Z') swapped = static_cast<char>(c + 32);
        ranks[rank] += swapped;
    }
    std::string out;
    for (int r = 7; r >= 0; --r) {
        out += ranks[r];
        if (r > 0) out += '/';
    }
    const char toMove = fen.at(space + 1) == 'w' ? 'b' : 'w';
    return out + ' ' + toMove + " - - 0 1";
}

}  // namespace

TEST(Evaluate, StartPositionIsBalanced) {
    setPosition(board, StartPositionFen);
    // Per side: pawns 8 x 8 (push square free), knights 12 + 12, queen 5, bishops 16 + 16,
    // rooks 8 + 8 (the other rook is looked through, so a1 sees b1 and a2 only).
    for (const int side : {White, Black}) {
        int units = 0;
        EXPECT_EQ(evaluateSide(board, side, units), 141) << "side " << side;
        EXPECT_EQ(units, 12) << "side " << side;
    }
    EXPECT_EQ(evaluate(evalState, board, White), 0);
    EXPECT_EQ(evaluate(evalState, board, Black), 0);
    // The units out-parameter accumulates, so one counter can sum both sides.
    int both = 0;
    evaluateSide(board, White, both);
    evaluateSide(board, Black, both);
    EXPECT_EQ(both, 24);
}

TEST(Evaluate, LoneMinorWithoutPawnsScoresFixedPenalty) {
    const SideCase cases[] = {
        {"knight in the corner", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", White, LoneMinorScore, 1},
        {"knight in the centre", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", White, LoneMinorScore, 1},
        {"pinned knight", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", White, LoneMinorScore, 1},
        {"lone bishop", "7k/8/8/8/8/8/8/4K2B w - - 0 1", White, LoneMinorScore, 1},
        {"black knight", "n3k3/8/8/8/8/8/8/4K3 b - - 0 1", Black, LoneMinorScore, 1},
        // Na1 6; Ph2: push 8, passed so 16, no neighbour so -33: total 6 - 17.
        {"knight and pawn", "7k/8/8/8/8/8/7P/N6K w - - 0 1", White, -11, 1},
        // Na1 6 + Nb1 12: two units are no lone minor.
        {"two knights", "7k/8/8/8/8/8/8/NN5K w - - 0 1", White, 18, 2},
    };
    expectSideTotals(cases, std::size(cases));
}

TEST(Evaluate, PawnStructureTerms) {
    const SideCase cases[] = {
        // (rank 64 + push 8) doubled, minus 33 for no neighbour.
        {"passed e7", "8/4P3/8/7k/8/8/8/K7 w - - 0 1", White, 111, 0},
        {"passed e2 for black", "k7/8/8/8/8/8/4p3/7K b - - 0 1", Black, 111, 0},
        // King on the push square: 64 doubled, minus 33; empty zone squares add nothing for pawns.
        {"passer blocked by king", "4k3/4P3/8/8/8/8/8/K7 w - - 0 1", White, 95, 0},
        // The knight on d8 is an occupied zone square: (64 + 16) x 2 - 33.
        {"passer hits occupied zone", "3nk3/4P3/8/8/8/8/8/K7 w - - 0 1", White, 127, 0},
        // An enemy pawn ahead on the file: rank 8 + push 8, no doubling and no penalty.
        {"e4 facing e6", "8/8/4p3/7k/4P3/8/8/K7 w - - 0 1", White, 16, 0},
        // Blocked by a piece: rank 16 only, doubled, minus 33.
        {"e5 blocked by knight", "8/8/4n3/4P2k/8/8/8/K7 w - - 0 1", White, -1, 0},
        // d3: 1 + 4 (defends e4) + 8, doubled, -33 = -7; e4: (8 + 8) doubled, supported by d3 = 32.
        {"supported passers", "8/8/8/7k/4P3/3P4/8/K7 w - - 0 1", White, 25, 0},
        // Attacking an enemy pawn is no defence; d5 also stops the doubling: 16 - 33.
        {"attacks an enemy pawn", "8/8/8/3p3k/4P3/8/8/K7 w - - 0 1", White, -17, 0},
        // A pawn ahead on a neighbouring file stops the doubling but not the penalty: 16 - 33.
        {"neighbour file pawn ahead", "8/3p4/8/7k/4P3/8/8/K7 w - - 0 1", White, -17, 0},
    };
    expectSideTotals(cases, std::size(cases));
}

TEST(Evaluate, SlidersLookThroughChosenPieces) {
    const SideCase cases[] = {
        // Ph3: (1 + 8) x 2 - 33 = -15 in each of the first four.
        // Bb2 sees a1, c3, d4 (rook looked through), e5, f6, g7, h8, a3, c1: 9 x 8 = 72.
        {"bishop through rook", "8/8/8/7k/3r4/7P/1B5K/8 w - - 0 1", White, 57, 1},
        {"bishop through queen", "8/8/8/7k/3q4/7P/1B5K/8 w - - 0 1", White, 57, 1},
        // A knight is not looked through: a1, c3, d4, e5, f6, a3, c1 = 7 x 8.
        {"bishop stopped by knight", "8/8/5n2/7k/3r4/7P/1B5K/8 w - - 0 1", White, 41, 1},
        // Nor is an enemy bishop: a1, c3, d4, a3, c1 = 5 x 8.
        {"bishop stopped by bishop", "8/8/8/7k/3b4/7P/1B5K/8 w - - 0 1", White, 25, 1},
        // Own pieces are never looked through: Bb2 stops at the c3 rook (4 x 8), Rc3 14 x 4.
        {"bishop stopped by own rook", "8/8/8/7k/8/2R4P/1B5K/8 w - - 0 1", White, 73, 3},
        // Ra1 stops at the own queen (10 x 4 + a7 in the zone); Qd1 21.
        {"rook stopped by own queen", "k7/8/8/8/8/8/7K/R2Q4 w - - 0 1", White, 77, 6},
        // Qd1: rank 7 (up to the own king), file d2-d8 through the king 7, diagonals 4 + 3 = 21,
        // plus d4 and d6 in the zone at 16.
        {"queen through king", "8/8/8/3k4/8/8/8/3Q3K b - - 0 1", White, 53, 4},
        // Doubled rooks see through each other: 14 squares each at weight 4.
        {"doubled rooks", "7k/8/8/8/8/8/R7/R6K w - - 0 1", White, 112, 4},
        // Ra1 sees through the d1 queen: 14 squares at 4, plus a7 in the zone.
        {"rook through queen", "k7/8/8/8/8/8/7K/R2q4 w - - 0 1", White, 72, 2},
        // Zone squares count even when an own piece stands there: Ra1 13 x 4 + a7 at 16;
        // Pa7 blocked by the king: 64 doubled, -33.
        {"zone square held by own pawn", "k7/P7/8/8/8/8/8/R6K w - - 0 1", White, 163, 2},
    };
    expectSideTotals(cases, std::size(cases));
}

TEST(Evaluate, PinnedPieces) {
    const SideCase cases[] = {
        // Re4 pinned on the e-file: zone f4, g4, h4 (48) plus its 7 file squares.
        {"rook pinned on file", "4r3/8/8/6k1/4R3/8/8/4K3 w - - 0 1", White, 55, 2},
        // Qe4 pinned on the e-file: zone f4, g4, h4, f5, g6 (80) plus its 7 file squares.
        {"queen pinned on file", "4r3/8/8/6k1/4Q3/8/8/4K3 w - - 0 1", White, 87, 4},
        // The pinned e2 rook still blocks the free a2 rook (11 x 4); Re2 adds its 7 file squares.
        {"pinned rook blocks own rook", "4r2k/8/8/8/8/8/R3R3/4K3 w - - 0 1", White, 51, 4},
        // A queen as pinner is looked through, so the pin line runs on to e8: 48 + 7.
        {"rook pinned by a queen", "8/4q3/8/6k1/4R3/8/8/4K3 w - - 0 1", White, 55, 2},
        // Pinned sliders still look through the enemy king: zone f4 and h4 behind g4, plus 7.
        {"pinned rook through king", "4r3/8/8/8/4R1k1/8/8/4K3 w - - 0 1", White, 39, 2},
        // ... and the pinned queen's diagonal runs on through g6 to h7: zone f5, h7, plus 7.
        {"pinned queen through king", "4r3/8/6k1/8/4Q3/8/8/4K3 w - - 0 1", White, 39, 4},
        // Be4 pinned on a file cannot move: zone f5, g6 (32), no mobility; Pa2 (0 + 8) x 2 - 33.
        {"bishop pinned on file", "4r3/8/8/6k1/4B3/8/P7/4K3 w - - 0 1", White, 15, 1},
        // Rc3 pinned on a diagonal cannot move: zone c4, c5, c6 only.
        {"rook pinned on diagonal", "8/8/5b2/3k4/8/2R5/8/K7 w - - 0 1", White, 48, 2},
        // Pd2 pinned on a diagonal: no push term, nothing to double, -33.
        {"pawn pinned on diagonal", "7k/8/8/b7/8/8/3P4/4K3 w - - 0 1", White, -33, 0},
        // Pd2 passed and pinned on a diagonal loses the defence of e3 and its push, both of which
        // a passed pawn counts twice: 0 x 2 - 33; Pe3 (1 + 8) x 2, supported by d2.
        {"passed pawn pinned on diagonal", "7k/8/8/b7/8/4P3/3P4/4K3 w - - 0 1", White, -15, 0},
        // Pe3 pinned on its file keeps the push term but not the defence of f4: (1 + 8) x 2 - 33;
        // Pf4 (8 + 8) x 2, supported by e3.
        {"pawn pinned on file", "4r2k/8/8/8/5P2/4P3/8/4K3 w - - 0 1", White, 17, 0},
        // Ne2 pinned keeps its zone term (f4, 16) but loses its square bonus of 30; Pa2 -17.
        {"knight pinned", "4r3/8/8/8/8/6k1/P3N3/4K3 w - - 0 1", White, -1, 1},
    };
    expectSideTotals(cases, std::size(cases));
}

TEST(Evaluate, KingCentreTermScalesWithOpponentUnits) {
    struct Case {
        const char* name;
        const char* fen;
        int whiteTerm;
        int blackTerm;
    };
    const Case cases[] = {
        {"two units, king e4", "7N/p7/8/8/4k3/8/8/N6K w - - 0 1", 0, 8 * 4},
        {"two units, king a8", "k6N/p7/8/8/8/8/8/N6K w - - 0 1", 0, 2 * 4},
        {"three units", "7N/p7/8/8/4k3/8/8/NB5K w - - 0 1", 0, 8 * 3},
        {"five units", "7N/p7/8/8/4k3/8/8/Q6K w - - 0 1", 0, 8 * 1},
        {"six units", "7R/p7/8/8/4k3/8/8/Q6K w - - 0 1", 0, 0},
        {"one unit", "p7/8/8/8/4k3/8/8/N6K w - - 0 1", 0, 0},
        {"both kings", "8/8/4k3/8/8/3K4/8/NN3rb1 w - - 0 1", 8 * 3, 8 * 4},
        {"black has one unit", "8/8/4k3/8/8/3K4/8/NN4b1 w - - 0 1", 0, 8 * 4},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        int units = 0;
        const int w = evaluateSide(board, White, units) + c.whiteTerm;
        const int b = evaluateSide(board, Black, units) + c.blackTerm;
        EXPECT_EQ(evaluate(evalState, board, White), w - b) << c.name;
        EXPECT_EQ(evaluate(evalState, board, Black), b - w) << c.name;
    }
    // Whole score of the first case: knights a1 and h8 6 each; Pa7 (0 + 8) x 2 - 33 = -17, plus 32.
    setPosition(board, cases[0].fen);
    EXPECT_EQ(evaluate(evalState, board, White), 12 - (-17 + 32));
}

TEST(Evaluate, MirroredPositionScoresTheSameForTheOtherSide) {
    const char* fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1",
        "4r3/8/8/6k1/4R3/8/8/4K3 w - - 0 1",
        "8/8/5b2/3k4/8/2R5/8/K7 w - - 0 1",
        "8/8/8/3k4/8/8/8/3Q3K b - - 0 1",
        "2kr3r/ppq2ppp/2n1b3/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 b - - 0 1",
        "8/5pk1/6p1/1P6/P4P2/6K1/8/8 w - - 0 1",
        "7N/p7/8/8/4k3/8/8/NB5K w - - 0 1",
    };
    for (const char* fen : fens) {
        setPosition(board, fen);
        int whiteUnits = 0;
        int blackUnits = 0;
        const int white = evaluateSide(board, White, whiteUnits);
        const int black = evaluateSide(board, Black, blackUnits);
        const int score = evaluate(evalState, board, White);
        const std::string mirror = flipped(fen);
        setPosition(board, mirror.c_str());
        int units = 0;
        EXPECT_EQ(evaluateSide(board, Black, units), white) << fen;
        EXPECT_EQ(units, whiteUnits) << fen;
        units = 0;
        EXPECT_EQ(evaluateSide(board, White, units), black) << fen;
        EXPECT_EQ(units, blackUnits) << fen;
        EXPECT_EQ(evaluate(evalState, board, Black), score) << fen;
    }
}

TEST(Evaluate, CountsEveryCallAndOnlyCalls) {
    setPosition(board, StartPositionFen);
    const std::uint32_t before = evalState.evalCount;
    int units = 0;
    evaluateSide(board, White, units);
    EXPECT_EQ(evalState.evalCount, before);
    evaluate(evalState, board, White);
    evaluate(evalState, board, Black);
    evaluate(evalState, board, White);
    EXPECT_EQ(evalState.evalCount, before + 3);
}

TEST(Evaluate, LeavesThePositionAsFound) {
    const char* fens[] = {
        StartPositionFen,
        "4r3/8/8/6k1/4Q3/8/8/4K3 w - - 0 1",
        "8/8/5b2/3k4/8/2R5/8/K7 w - - 0 1",
        "2kr3r/ppq2ppp/2n1b3/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 b - - 0 1",
    };
    for (const char* fen : fens) {
        setPosition(board, fen);
        const BoardState before = board;
        evaluate(evalState, board, White);
        evaluate(evalState, board, Black);
        boardtest::expectSameBoard(board, before, fen);
    }
}

// The cached score must be the plain computation's in every position, whether the position is
// new, seen again (a walk returns to it by taking its moves back), or shares its cache slot with
// others: random games from several starts run forward and back again, thousands of positions.
TEST(Evaluate, CachedScoresEqualThePlainComputation) {
    const char* starts[] = {
        StartPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    boardtest::Walk walk{17};
    int compared = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 20; ++game) {
            setPosition(board, start);
            struct Played {
                Move move;
                int side;
                MoveUndo undo;
            };
            std::vector<Played> line;
            auto check = [&](const std::string& where) {
                for (int side : {White, Black}) {
                    const int plain = evaluatePlain(board, side);
                    const std::uint32_t before = evalState.evalCount;
                    ASSERT_EQ(evaluate(evalState, board, side), plain) << where;
                    ASSERT_EQ(evaluate(evalState, board, side), plain) << where << " (again)";
                    ASSERT_EQ(evalState.evalCount, before + 2) << where;
                    ++compared;
                }
            };
            for (int ply = 0; ply < 60; ++ply) {
                check(std::string(start) + " game " + std::to_string(game) + " ply " + std::to_string(ply));
                const int side = board.sideToMove;
                generateMoves(board, checkersOf(board, side), side, moveStack[0], moveCount[0]);
                if (moveCount[0] == 0) break;
                const Move m = moveStack[0][walk.next(static_cast<unsigned>(moveCount[0]))];
                line.push_back(Played{m, side, savedState(board)});
                makeMove(board, m, side);
                board.sideToMove ^= 1;
            }
            while (!line.empty()) {
                takeBack(board, line.back().move, line.back().side, line.back().undo);
                board.sideToMove ^= 1;
                line.pop_back();
                check(std::string(start) + " game " + std::to_string(game) + " back to ply " +
                      std::to_string(line.size()));
            }
        }
    }
    EXPECT_GT(compared, 10000);
}
