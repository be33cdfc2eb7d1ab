// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "moves/movegen.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

using boardtest::findMove;
using boardtest::generateCapturesForSideToMove;
using boardtest::generateForSideToMove;
using boardtest::moveName;
using boardtest::moveNames;
using boardtest::squareAt;
using Names = std::vector<std::string>;

// Checks the legal move generators in two ways: fixed positions compare whole lists, move words
// and return values with tables, and random games compare the lists with a slow generator written
// here square by square. The tests share one global board and the rows of moveStack and moveCount.
// A test must set a position before it generates, and must read a row before it generates into
// that row again. Lists are mostly compared as text such as e2e4, so a table states both the moves
// and their order.
Names split(const std::string& text) {
    Names names;
    std::istringstream in(text);
    // Extraction skips spaces and fails at the end of the text, so an empty string gives an empty
    // list, which is how the tables below write "no moves".
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

// The moves of row 0 that leave the given square, in list order.
Names movesFrom(const char* square) {
    Names names;
    // Reads what the last generator call left in row 0, so callers generate first. A square
    // without moves gives an empty list.
    for (int i = 0; i < moveCount[0]; ++i) {
        if (moveFrom(moveStack[0][i]) == squareAt(square)) names.push_back(moveName(moveStack[0][i]));
    }
    return names;
}

// An empty square answers EnPassant and not zero, so code that needs to know whether a square is
// occupied must test occupancy first, as composeMove does below.
TEST(PieceKindAt, NamesTheKindOnASquareAndEnPassantForAnEmptyOne) {
    setPosition(board, StartPositionFen);
    struct Case {
        const char* square;
        int kind;
    };
    const std::vector<Case> cases = {{"a1", Rook},  {"b1", Knight}, {"c8", Bishop}, {"d8", Queen},
                                     {"e1", King},  {"e7", Pawn},   {"e4", EnPassant}, {"h6", EnPassant}};
    for (const Case& c : cases) EXPECT_EQ(pieceKindAt(board, squareAt(c.square)), c.kind) << c.square;
}

// Calls the list builders directly with hand-made target sets, on a board where a8 holds a rook
// and b8 is empty. Each call appends at count and advances it, so the second call's entries start
// at index 3.
TEST(MoveListHelpers, AppendInAscendingOrderWithCapturedKindAndPromotions) {
    setPosition(board, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    Move list[32];
    int count = 0;
    // The base word holds the fields shared by all targets of one piece: origin, kind and side. No
    // knight stands on c6 here; the expected words depend only on this base and on the target
    // squares.
    const Move knightBase = squareAt("c6") | Knight << 15 | White << 18;
    // Squares count from a1 = 0 along the ranks, so b4 is 25, e7 is 52 and a8 is 56. The list
    // follows these numbers and not the order in which the targets are written.
    addMoves(board, knightBase, boardtest::squaresOf("a8 b4 e7"), list, count);
    ASSERT_EQ(count, 3);
    // An empty target comes out of addMoves marked as an en passant capture. Quiet targets
    // therefore belong in the quiet set of addCapturesAndQuiets, whose words at list[4] and
    // list[5] keep the captured field zero.
    EXPECT_EQ(list[0], knightBase | squareAt("b4") << 6 | EnPassant << 19);
    EXPECT_EQ(list[2], knightBase | squareAt("a8") << 6 | Rook << 19);
    addCapturesAndQuiets(board, knightBase, boardtest::squaresOf("a8"), boardtest::squaresOf("d8 b8"), list, count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(list[3], knightBase | squareAt("a8") << 6 | Rook << 19);
    EXPECT_EQ(list[4], knightBase | squareAt("b8") << 6);
    EXPECT_EQ(list[5], knightBase | squareAt("d8") << 6);
    count = 0;
    addPromotions(board, squareAt("b7"), White, boardtest::squaresOf("a8"), boardtest::squaresOf("b8"), list, count);
    ASSERT_EQ(count, 8);
    const Move capture = squareAt("b7") | squareAt("a8") << 6 | Pawn << 15 | Rook << 19;
    const Move push = squareAt("b7") | squareAt("b8") << 6 | Pawn << 15;
    // Each target expands into four words in this order, captures before pushes: a8 fills indices
    // 0 to 3 and b8 fills 4 to 7. Only the a8 words carry a captured rook.
    const int order[4] = {Queen, Knight, Rook, Bishop};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i], capture | order[i] << 12) << i;
        EXPECT_EQ(list[4 + i], push | order[i] << 12) << i;
    }
}

// Both strings are compared as whole lists, so a missing, extra or swapped move fails. A promotion
// names its piece in a fifth letter, as in b7a8q.
struct OrderCase {
    const char* fen;
    const char* moves;     // generateMoves, in order
    const char* captures;  // generateCaptures, in order
};

// None of these positions is a check, so both generators must return 0 and take their ordinary
// path rather than the evasion path.
TEST(GenerationOrder, FullListsOfQuietPositions) {
    const std::vector<OrderCase> cases = {
        {StartPositionFen,
         "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3", ""},
        // Black's two-square advance lands on the lower square, so it comes first.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 b8a6 b8c6 g8f6 g8h6", ""},
        // Kings first, then each pawn's promotions: captures before pushes, queen, knight, rook, bishop.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         "e1d1 e1f1 e1d2 e1e2 e1f2 b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b", "b7a8q b7b8q"},
        // Knights, rooks, bishops for all moves; knights, bishops, rooks for captures.
        {"4k3/8/8/3p4/8/2N5/B7/3R3K w - - 0 1",
         "h1g1 h1g2 h1h2 c3d5 c3b1 c3e2 c3a4 c3e4 c3b5 d1d5 d1a1 d1b1 d1c1 d1e1 d1f1 d1g1 d1d2 d1d3 d1d4 "
         "a2d5 a2b1 a2b3 a2c4",
         "c3d5 a2d5 d1d5"},
        // King captures first; queens last.
        {"4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1",
         "e1d2 e1e2 e1f2 d1d2 d1a1 d1b1 d1c1 d1c2 d1e2 d1b3 d1f3 d1a4 d1g4 d1h5", "e1d2 d1d2"},
    };
    for (const OrderCase& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(generateForSideToMove(0), 0) << c.fen;
        EXPECT_EQ(moveNames(0), split(c.moves)) << c.fen;
        // Overwrites row 0, so the full list has to be compared before this call. Of the
        // promotions only the queen's are expected: the b7 position keeps b7a8q and b7b8q and
        // drops the other six.
        EXPECT_EQ(generateCapturesForSideToMove(0), 0) << c.fen;
        EXPECT_EQ(moveNames(0), split(c.captures)) << c.fen;
    }
}

// En passant empties two squares of one rank at once. With the king on a5, pawns on d5 and e5 and
// a rook on h5, d5e6 clears both d5 and e5 and opens the rank to the king. Neither pawn is pinned
// alone, since the other still stands in between, so an ordinary pin test does not find this.
TEST(GenerationOrder, EnPassantIsRefusedWhenItWouldExposeTheKingAlongTheRank) {
    struct Case {
        const char* fen;
        const char* move;
        bool listed;
    };
    // The listed cases each remove one condition: the rook stands on another rank, a knight on c5
    // still shields the king, the piece on h5 is a bishop that does not attack along ranks, or no
    // enemy piece is there.
    const std::vector<Case> cases = {
        {"7k/8/8/K2Pp2r/8/8/8/8 w - e6 0 1", "d5e6", false},
        {"7k/8/8/K2Pp2q/8/8/8/8 w - e6 0 1", "d5e6", false},
        {"7k/8/7r/K2Pp3/8/8/8/8 w - e6 0 1", "d5e6", true},
        {"7k/8/8/K1nPp2r/8/8/8/8 w - e6 0 1", "d5e6", true},
        {"7k/8/8/K2Pp2b/8/8/8/8 w - e6 0 1", "d5e6", true},
        {"8/8/8/8/R2pP2k/8/8/K7 b - e3 0 1", "d4e3", false},
        {"8/8/8/8/3pP2k/8/8/K7 b - e3 0 1", "d4e3", true},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        generateForSideToMove(0);
        // Zero from findMove means that the move is not in the row, so the captured field is read
        // only for a move that was found.
        const Move m = findMove(0, c.move);
        EXPECT_EQ(m != 0, c.listed) << c.fen;
        if (m != 0) {
            EXPECT_EQ(moveCaptured(m), EnPassant) << c.fen;
        }
        // En passant counts as a capture, so this list must accept or refuse it exactly as the
        // full list did.
        generateCapturesForSideToMove(0);
        EXPECT_EQ(findMove(0, c.move) != 0, c.listed) << c.fen;
    }
}

// A pinned piece may move only on the line between its king and the pinner, the pinner's square
// included. Only moves from the named square are compared, so the tables leave out what the king
// and other pieces can do.
TEST(GenerationOrder, PinnedPiecesMoveOnlyAlongThePin) {
    struct Case {
        const char* fen;
        const char* from;
        const char* moves;     // generateMoves from that square, in order
        const char* captures;  // generateCaptures from that square
    };
    // In the first row the line runs from e1 to e8: the rook on e2 may take on e8 or stop on e3 to
    // e7, but may not leave the file. A bishop or knight on e2 has no step along that file, so its
    // lists are empty.
    const std::vector<Case> cases = {
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e2e8 e2e3 e2e4 e2e5 e2e6 e2e7", "e2e8"},
        {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "", ""},
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "", ""},
        {"4r1k1/8/8/8/8/8/4Q3/4K3 w - - 0 1", "e2", "e2e8 e2e3 e2e4 e2e5 e2e6 e2e7", "e2e8"},
        {"7k/8/8/8/8/8/8/K1R3r1 w - - 0 1", "c1", "c1g1 c1b1 c1d1 c1e1 c1f1", "c1g1"},
        {"7k/8/5b2/8/8/2Q5/8/K7 w - - 0 1", "c3", "c3f6 c3b2 c3d4 c3e5", "c3f6"},
        {"7k/8/5b2/8/8/2R5/8/K7 w - - 0 1", "c3", "", ""},
        {"7k/8/5b2/8/8/2N5/8/K7 w - - 0 1", "c3", "", ""},
        // Pawns: no move when pinned on a rank, pushes only on a file, captures of the pinner on a diagonal.
        {"7k/8/8/8/K2P3r/8/8/8 w - - 0 1", "d4", "", ""},
        {"7k/8/8/4n3/K2P3r/8/8/8 w - - 0 1", "d4", "", ""},
        {"4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "e2e3 e2e4", ""},
        {"4r1k1/8/8/8/8/3b1b2/4P3/4K3 w - - 0 1", "e2", "e2e3 e2e4", ""},
        {"6k1/8/8/8/8/5b2/4P3/3K4 w - - 0 1", "e2", "e2f3", "e2f3"},
        {"6k1/8/8/8/8/3b4/4P3/5K2 w - - 0 1", "e2", "e2d3", "e2d3"},
        {"6k1/8/8/8/8/3b1n2/4P3/5K2 w - - 0 1", "e2", "e2d3", "e2d3"},
        // En passant along the pin diagonal only.
        {"k6b/8/8/4Pp2/8/8/8/K7 w - f6 0 1", "e5", "e5f6", "e5f6"},
        {"k6b/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5", "", ""},
        // A pawn pinned on a diagonal on its last step captures the pinner with promotion.
        {"k4b2/4P3/3K4/8/8/8/8/8 w - - 0 1", "e7", "e7f8q e7f8n e7f8r e7f8b", "e7f8q"},
        // Black's pieces pinned against the Black king.
        {"4k3/4r3/8/8/8/8/8/4R1K1 b - - 0 1", "e7", "e7e1 e7e2 e7e3 e7e4 e7e5 e7e6", "e7e1"},
        {"4k3/3p4/8/1B6/8/8/8/6K1 b - - 0 1", "d7", "", ""},
        {"4k3/3p4/2B5/8/8/8/8/6K1 b - - 0 1", "d7", "d7c6", "d7c6"},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        // A pin is not a check, so the result must be 0. Otherwise the list would hold evasions
        // and the comparison below would test something else.
        ASSERT_EQ(generateForSideToMove(0), 0) << c.fen;
        EXPECT_EQ(movesFrom(c.from), split(c.moves)) << c.fen;
        for (int i = 0; i < moveCount[0]; ++i) {
            const Move m = moveStack[0][i];
            // Only the en passant row lists a move of this name. The pawn lands on the empty f6
            // while the captured pawn stands on f5, so the captured field must tell the two cases
            // apart.
            if (moveName(m) == "e5f6") {
                EXPECT_EQ(moveCaptured(m), EnPassant) << c.fen;
            }
        }
        generateCapturesForSideToMove(0);
        EXPECT_EQ(movesFrom(c.from), split(c.captures)) << c.fen;
    }
}

// Covers which castlings are listed and where they stand in the list. Castling is found by the
// shape of the king's move, because the move word has no flag for it.
TEST(GenerationOrder, CastlingFollowsItsRooksMoves) {
    struct Case {
        const char* fen;
        const char* castlings;  // in list order
    };
    // Where both castlings are legal the queenside one comes first, since the rook on the lower
    // square, a1 or a8, is handled before the one on the h-file.
    const std::vector<Case> cases = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1 e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e8g8"},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},    // f1 attacked
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},   // g1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},  // only b1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},    // d1 attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},   // c1 attacked
        {"4k3/8/8/8/8/8/3n4/R3K2R w KQ - 0 1", "e1c1"},   // a knight covers f1 and b1
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", ""},
        {"4k3/8/8/8/8/8/8/R2QKB1R w KQ - 0 1", ""},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", ""},
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/5R1K b kq - 0 1", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/2R4K b kq - 0 1", "e8g8"},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", ""},  // in check: evasions only
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        generateForSideToMove(0);
        Names castlings;
        for (int i = 0; i < moveCount[0]; ++i) {
            const Move m = moveStack[0][i];
            // Castling moves the king two files: e1 to g1 gives 4 ^ 6 = 2 and e1 to c1 gives 4 ^ 2
            // = 6, and both leave 2 under the mask. An ordinary king step never does: a change of
            // one file flips the lowest bit, and a step straight up or down leaves both low bits
            // alone.
            if (movePiece(m) != King || ((moveFrom(m) ^ moveTo(m)) & 3) != 2) continue;
            castlings.push_back(moveName(m));
            // The castling move comes right after the last move of the rook it goes with.
            const Square rook = moveTo(m) > moveFrom(m) ? moveFrom(m) + 3 : moveFrom(m) - 4;
            // The rook's square is 4 + 3 = 7 (h1) or 4 - 4 = 0 (a1) for White. The entry before
            // the castling is read next, so index 0 must stop the test first.
            ASSERT_GT(i, 0) << c.fen;
            EXPECT_EQ(moveFrom(moveStack[0][i - 1]), rook) << c.fen << " " << moveName(m);
        }
        EXPECT_EQ(castlings, split(c.castlings)) << c.fen;
        // Castling captures nothing, so it may not appear here. In the last row the king is in
        // check and this list holds evasions, where castling is not allowed either.
        generateCapturesForSideToMove(0);
        for (int i = 0; i < moveCount[0]; ++i) {
            const Move m = moveStack[0][i];
            EXPECT_FALSE(movePiece(m) == King && ((moveFrom(m) ^ moveTo(m)) & 3) == 2) << c.fen;
        }
    }
    // The castling words are plain king moves.
    setPosition(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    generateForSideToMove(0);
    // 0x18184 is 4 | 6 << 6 | King << 15: from e1 to g1, with the promotion, side and captured
    // fields zero. The rook's move is not stored in the word.
    EXPECT_EQ(findMove(0, "e1g1"), 0x18184);
    EXPECT_EQ(findMove(0, "e1c1"), 0x18084);
    setPosition(board, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    generateForSideToMove(0);
    EXPECT_EQ(findMove(0, "e8g8"), 60 | 62 << 6 | King << 15 | Black << 18);
    EXPECT_EQ(findMove(0, "e8c8"), 60 | 58 << 6 | King << 15 | Black << 18);
}

// Here result is the number of checking pieces, 1 or 2. It stays nonzero with an empty list, which
// lets a caller tell mate from stalemate.
struct EvasionCase {
    const char* fen;
    int result;
    const char* moves;  // the whole list, in order
};

TEST(Evasions, ExactListsAndResults) {
    // The king's moves come first, then captures of the checker, then blocks taken square by
    // square. On the long diagonal b5c3 and c7c3 fill c3 before b5d4 and d2d4 fill d4. An en
    // passant evasion such as d5e6 lands neither on the checker nor between it and the king, so it
    // needs a rule of its own.
    const std::vector<EvasionCase> cases = {
        // Double check: only the king moves, although the bishop could take the knight.
        {"4r2k/8/8/8/8/3n4/2B5/4K3 w - - 0 1", 2, "e1d1 e1f1 e1d2"},
        // The king never steps back along the checking line.
        {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", 1, "e1d1 e1f1 e1d2 e1f2"},
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 1, "e8d7 e8f7 e8d8 e8f8"},
        // A checking knight is captured, never blocked.
        {"7k/8/8/8/8/3n4/8/3RK3 w - - 0 1", 1, "e1f1 e1d2 e1e2 d1d3"},
        // A queen next to the king is captured or escaped from.
        {"7k/8/8/8/8/8/4q3/R1N1K3 w - - 0 1", 1, "e1e2 c1e2"},
        // A checking pawn that just advanced two squares is taken en passant, unless the taker is pinned.
        {"4k3/8/8/3Pp3/3K4/8/8/8 w - e6 0 2", 1, "d4e5 d4c3 d4d3 d4e3 d4c4 d4e4 d4c5 d5e6"},
        {"3rk3/8/8/3Pp3/3K4/8/8/8 w - e6 0 2", 1, "d4e5 d4c3 d4d3 d4e3 d4c4 d4e4 d4c5"},
        // Blocks on the long diagonal: pieces in square order, then pawn blocks; the pinned rook stays.
        {"4k2b/r1R5/8/1N3P2/R7/8/3P3Q/K7 w - - 0 1", 1,
         "a1b1 a1a2 h2h8 b5c3 c7c3 b5d4 d2d4 h2e5 f5f6 c7g7"},
        // A two-square pawn block needs the square in between empty.
        {"7k/8/8/8/r6K/8/2P5/8 w - - 0 1", 1, "h4g3 h4h3 h4g5 h4h5 c2c4"},
        {"7k/8/8/8/r6K/2p5/2P5/8 w - - 0 1", 1, "h4g3 h4h3 h4g5 h4h5"},
        // Promotions block and capture four times each.
        {"r6K/6P1/8/8/8/8/8/k7 w - - 0 1", 1, "h8h7 g7g8q g7g8n g7g8r g7g8b"},
        {"5r1K/6P1/8/8/8/8/8/k7 w - - 0 1", 1, "h8h7 g7f8q g7f8n g7f8r g7f8b g7g8q g7g8n g7g8r g7g8b"},
        {"7r/6P1/8/7K/8/8/8/k7 w - - 0 1", 1, "h5g4 h5g5 h5g6 g7h8q g7h8n g7h8r g7h8b"},
        // A pinned piece neither captures the checker nor blocks.
        {"4r2k/8/8/8/8/2b5/1P2N3/4K3 w - - 0 1", 1, "e1d1 e1f1 e1f2 b2c3"},
        // Mates: an empty list, the result still telling single from double check.
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, ""},
        {"4R2k/6pp/6N1/8/8/8/8/K7 b - - 0 1", 2, ""},
    };
    for (const EvasionCase& c : cases) {
        setPosition(board, c.fen);
        // Confirms that the position is a check before its list is judged as an evasion list.
        ASSERT_NE(checkersOf(board, board.sideToMove), 0u) << c.fen;
        EXPECT_EQ(generateForSideToMove(0), c.result) << c.fen;
        EXPECT_EQ(moveNames(0), split(c.moves)) << c.fen;
        // In check the capture generator hands over the same complete list.
        EXPECT_EQ(generateCapturesForSideToMove(0), c.result) << c.fen;
        EXPECT_EQ(moveNames(0), split(c.moves)) << c.fen;
        for (int i = 0; i < moveCount[0]; ++i) {
            if (moveName(moveStack[0][i]) == "d5e6") {
                EXPECT_EQ(moveCaptured(moveStack[0][i]), EnPassant) << c.fen;
            }
        }
    }
}

// Rows must not touch each other, because a tree walk such as perft reads one row while deeper
// calls fill the next ones.
TEST(Rows, AGeneratorWritesOnlyItsOwnRow) {
    setPosition(board, StartPositionFen);
    generateForSideToMove(2);
    const Names row2 = moveNames(2);
    setPosition(board, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    generateForSideToMove(3);
    // Rows 3 and 1 are the neighbours of row 2, so a write past either end of a row would be
    // likely to show up there.
    generateCapturesForSideToMove(1);
    EXPECT_EQ(moveNames(2), row2);
    EXPECT_EQ(moveCount[3], 48);
    // The row decides only where moves are written, so a high row must give the same list as row
    // 3.
    generateForSideToMove(63);
    EXPECT_EQ(moveNames(63), moveNames(3));
}

// ---- An independent, square-by-square legal move generator, for positions along random games.

Move composeMove(Square from, Square to, int promotion) {
    const int piece = pieceKindAt(board, from);
    // Occupancy is tested first because pieceKindAt answers EnPassant for an empty square, which
    // would mark each quiet move as a capture.
    int captured = (occupancy(board) & squareBit[to]) ? pieceKindAt(board, to) : 0;
    // A pawn changes file only to capture, so an empty target on another file means en passant. A
    // push stays on its file and keeps zero.
    if (piece == Pawn && captured == 0 && fileOf(from) != fileOf(to)) captured = EnPassant;
    // The squares take six bits each and the kinds three. For e2 to e4 the low twelve bits are 12
    // + 28 * 64 = 1804.
    return from | to << 6 | promotion << 12 | piece << 15 | board.sideToMove << 18 | captured << 19;
}

// Here side is the attacking side, unlike isAttacked in TableMoveFits, which is passed the king's
// own side. The answer is for the board as it stands, so after makeMove it describes the new
// position.
bool attackedBy(Square s, int side) { return boardtest::slowAttackers(s, side) != 0; }

// Follows the movement patterns without regard to pins or checks; slowLegalMoveNames filters those
// out afterwards. Castling is the exception: its whole path is tested here, because the later
// filter looks only at the square where the king ends.
std::vector<Move> slowPseudoLegalMoves() {
    const int side = board.sideToMove;
    const int enemySide = side ^ 1;
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[enemySide];
    const Bitboard occ = own | enemy;
    std::vector<Move> moves;
    const auto add = [&](Square from, Square to) {
        // Callers offer targets without looking at their own pieces, so own blockers are dropped
        // here.
        if (own & squareBit[to]) return;
        const bool promotes = (board.kindBoards[Pawn] & squareBit[from]) && (rankOf(to) == 0 || rankOf(to) == 7);
        if (!promotes) {
            moves.push_back(composeMove(from, to, 0));
            return;
        }
        for (int p : {Queen, Knight, Rook, Bishop}) moves.push_back(composeMove(from, to, p));
    };
    // Square numbers alone wrap at the edge: h4 is 31 and 31 + 1 is a5. File and rank are
    // therefore checked before a square is computed.
    const auto onBoard = [](int f, int r) { return f >= 0 && f <= 7 && r >= 0 && r <= 7; };
    for (Square s = 0; s < 64; ++s) {
        if ((own & squareBit[s]) == 0) continue;
        const int kind = pieceKindAt(board, s);
        const int f = fileOf(s);
        const int r = rankOf(s);
        if (kind == Pawn) {
            const int dr = side == White ? 1 : -1;
            if (onBoard(f, r + dr) && (occ & squareBit[s + 8 * dr]) == 0) {
                add(s, s + 8 * dr);
                // The two-square advance sits inside the test for the first square, so a blocked
                // first square rules out both. From e2, 12 + 8 = 20 must be empty before 12 + 16 =
                // 28 is tried.
                const bool start = r == (side == White ? 1 : 6);
                if (start && (occ & squareBit[s + 16 * dr]) == 0) add(s, s + 16 * dr);
            }
            for (int df : {-1, 1}) {
                if (!onBoard(f + df, r + dr)) continue;
                const Square t = s + df + 8 * dr;
                // A zero field means that there is no en passant target, but zero is also a1.
                // Without the second condition a Black pawn on b2 would get a capture on an empty
                // a1: 9 - 1 - 8 = 0.
                const bool target = t == (board.stateFlags & EnPassantBits) && (board.stateFlags & EnPassantBits);
                if ((enemy & squareBit[t]) || target) add(s, t);
            }
        } else if (kind == Knight || kind == King) {
            for (Square t = 0; t < 64; ++t) {
                const int af = std::abs(fileOf(t) - f);
                const int ar = std::abs(rankOf(t) - r);
                const bool step = kind == Knight ? (af == 1 && ar == 2) || (af == 2 && ar == 1)
                                                 : t != s && af <= 1 && ar <= 1;
                if (step) add(s, t);
            }
        } else {
            for (int df = -1; df <= 1; ++df) {
                for (int dr = -1; dr <= 1; ++dr) {
                    if (df == 0 && dr == 0) continue;
                    const bool straight = df == 0 || dr == 0;
                    if (kind == Rook && !straight) continue;
                    if (kind == Bishop && straight) continue;
                    for (int tf = f + df, tr = r + dr; onBoard(tf, tr); tf += df, tr += dr) {
                        // The square is offered before the ray stops, so the first occupied square
                        // is included: an enemy there is captured, and add refuses an own piece.
                        add(s, 8 * tr + tf);
                        if (occ & squareBit[8 * tr + tf]) break;
                    }
                }
            }
        }
    }
    // Castling: the right, king and rook at home, empty squares between, and the king's path
    // (its own square included) not attacked.
    struct Castle {
        int right;
        Square king, rook, to;
        const char* between;
        const char* path;
    };
    // The two square lists differ on the queenside. The rook crosses b1 but the king does not, so
    // b1 must be empty yet may be attacked.
    const Castle castles[4] = {
        {WhiteKingSide, 4, 7, 6, "f1 g1", "e1 f1 g1"},
        {WhiteQueenSide, 4, 0, 2, "b1 c1 d1", "e1 d1 c1"},
        {BlackKingSide, 60, 63, 62, "f8 g8", "e8 f8 g8"},
        {BlackQueenSide, 60, 56, 58, "b8 c8 d8", "e8 d8 c8"},
    };
    for (const Castle& c : castles) {
        // Rights of both sides can be set at once, so the king's home rank picks out the castlings
        // of the side to move.
        if ((board.stateFlags & c.right) == 0 || rankOf(c.king) != (side == White ? 0 : 7)) continue;
        if ((own & board.kindBoards[King] & squareBit[c.king]) == 0) continue;
        if ((own & board.kindBoards[Rook] & squareBit[c.rook]) == 0) continue;
        if (occ & boardtest::squaresOf(c.between)) continue;
        bool safe = true;
        for (Bitboard p = boardtest::squaresOf(c.path); p != 0;) {
            // popLowestSquare also removes the square from p, which is what ends the loop.
            if (attackedBy(popLowestSquare(p), enemySide)) safe = false;
        }
        if (safe) moves.push_back(composeMove(c.king, c.to, 0));
    }
    return moves;
}

Names slowLegalMoveNames() {
    const int side = board.sideToMove;
    Names names;
    for (Move m : slowPseudoLegalMoves()) {
        const boardtest::SavedFields saved = boardtest::saveFields();
        makeMove(board, m, side);
        // The king's square is read after the move, since the king itself may have moved. The test
        // has to come before the move is undone.
        if (!attackedBy(board.kingSquare[side], side ^ 1)) names.push_back(moveName(m));
        // Making the same move a second time puts the pieces back. restoreFields must follow it,
        // because this call changes the saved fields as well.
        makeMove(board, m, side);
        boardtest::restoreFields(saved);
    }
    // The slow generator lists moves in its own order, so both sides of the comparison are sorted;
    // GenerationOrder checks the order itself.
    std::sort(names.begin(), names.end());
    return names;
}

// Empty when the move word is well formed for the current position; otherwise what is wrong.
std::string moveWordFault(Move m) {
    const int side = board.sideToMove;
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    // The captured field is the highest, three bits from bit 19, so a valid word ends at bit 21.
    if (m & ~0x3FFFFF) return "bits above 21 set";
    if (moveSide(m) != side) return "side bit";
    if ((board.sideBoards[side] & squareBit[from]) == 0 || movePiece(m) != pieceKindAt(board, from))
        return "piece field";
    int captured = (occupancy(board) & squareBit[to]) ? pieceKindAt(board, to) : 0;
    if (movePiece(m) == Pawn && captured == 0 && fileOf(from) != fileOf(to)) captured = EnPassant;
    if (moveCaptured(m) != captured) return "captured field";
    const bool lastRank = movePiece(m) == Pawn && (rankOf(to) == 0 || rankOf(to) == 7);
    const int p = movePromotion(m);
    // The first part fails both a pawn that reaches the last rank without promoting and a
    // promotion anywhere else. The second rejects kinds that a pawn cannot become.
    if (lastRank != (p != 0) || (p != 0 && p != Queen && p != Knight && p != Rook && p != Bishop)) {
        return "promotion field";
    }
    return "";
}

// Positions with castling, en passant, promotions and pins to start random games from.
const std::vector<const char*>& walkStarts() {
    static const std::vector<const char*> starts = [] {
        std::vector<const char*> s(std::begin(boardtest::StandardPositions), std::end(boardtest::StandardPositions));
        s.push_back("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        s.push_back("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1");
        s.push_back("8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1");
        s.push_back("4k3/8/8/2b5/8/8/4PPPP/4K2R w K - 0 1");
        return s;
    }();
    return starts;
}

TEST(Generators, AgreeWithASquareBySquareGeneratorAlongRandomGames) {
    // One walk serves all games, so its numbers carry on from game to game and do not restart with
    // each position.
    boardtest::Walk walk{99};
    for (const char* start : walkStarts()) {
        for (int game = 0; game < 12; ++game) {
            setPosition(board, start);
            for (int ply = 0; ply < 100; ++ply) {
                const std::string where = std::string(start) + " game " + std::to_string(game) + " ply " +
                                          std::to_string(ply);
                const Bitboard checkers = checkersOf(board, board.sideToMove);
                const int result = generateForSideToMove(0);
                int expectedResult = 0;
                // Clearing the lowest set bit on each pass counts the checkers, which is what the
                // generator must return.
                for (Bitboard c = checkers; c != 0; c &= c - 1) ++expectedResult;
                ASSERT_EQ(result, expectedResult) << where;
                Names generated = moveNames(0);
                std::sort(generated.begin(), generated.end());
                ASSERT_EQ(std::adjacent_find(generated.begin(), generated.end()), generated.end()) << where;
                ASSERT_EQ(generated, slowLegalMoveNames()) << where;
                // Both counters must agree with the length of the list without writing one.
                ASSERT_EQ(countMoves(board, checkers, board.sideToMove), moveCount[0]) << where;
                ASSERT_EQ(countMovesPortably(board, checkers, board.sideToMove), moveCount[0]) << where;
                for (int i = 0; i < moveCount[0]; ++i) {
                    ASSERT_EQ(moveWordFault(moveStack[0][i]), "") << where << " " << moveName(moveStack[0][i]);
                }

                // The capture generator: every capture and queen promotion, nothing else; in check the
                // whole evasion list.
                std::vector<Move> expectedCaptures;
                for (int i = 0; i < moveCount[0]; ++i) {
                    const Move m = moveStack[0][i];
                    const int p = movePromotion(m);
                    // A capturing promotion to a lesser piece is left out: b7a8n has a captured
                    // kind but its promotion is neither zero nor Queen. In check each move of the
                    // list is expected.
                    if (checkers != 0 || p == Queen || (moveCaptured(m) != 0 && p == 0)) expectedCaptures.push_back(m);
                }
                // Goes to row 1, because row 0 is still needed to choose the next move.
                ASSERT_EQ(generateCapturesForSideToMove(1), result) << where;
                std::vector<Move> captures(moveStack[1], moveStack[1] + moveCount[1]);
                std::sort(captures.begin(), captures.end());
                std::sort(expectedCaptures.begin(), expectedCaptures.end());
                ASSERT_EQ(captures, expectedCaptures) << where;

                // Mate or stalemate ends the game; there would be no move to choose from.
                if (moveCount[0] == 0) break;
                makeMove(board, moveStack[0][walk.next(static_cast<unsigned>(moveCount[0]))], board.sideToMove);
                // makeMove is told the side and leaves sideToMove alone, so the turn is passed by
                // hand.
                board.sideToMove ^= 1;
            }
        }
    }
}

// A move word from elsewhere fits exactly when it is legal here, once a fitting move that leaves
// the own king attacked is refused as its maker refuses it: every legal move fits, and a move of
// an earlier position of the walk fits only if it is also legal in this one.
TEST(TableMoveFits, AcceptsExactlyTheLegalMoves) {
    const char* starts[] = {
        StartPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    std::uint32_t seed = 12345;
    // The unsigned product wraps at 32 bits. The upper half is returned because the low bits of
    // such a generator repeat after short periods.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int positions = 0;
    for (const char* start : starts) {
        setPosition(board, start);
        // Collects the legal moves of the positions met from this start, of both sides. Most grow
        // stale as the game goes on, which supplies the words that must be refused.
        std::vector<Move> seen;
        for (int step = 0; step < 60; ++step) {
            const int side = board.sideToMove;
            const Bitboard checkers = checkersOf(board, side);
            generateMoves(board, checkers, side, moveStack[0], moveCount[0]);
            const int count = moveCount[0];
            if (count == 0) break;
            std::vector<Move> legal(moveStack[0], moveStack[0] + count);
            // The current legal moves join before the check, so the loop tests that they are
            // accepted as well as that foreign ones are refused.
            seen.insert(seen.end(), legal.begin(), legal.end());
            for (Move m : seen) {
                bool accepted = tableMoveFits(board, m, side, checkers);
                // A fitting move may still leave the own king attacked, so it is made, tested and
                // taken back. The state has to be saved before makeMove, since takeBack needs it.
                if (accepted) {
                    const MoveUndo saved = savedState(board);
                    makeMove(board, m, side);
                    accepted = !isAttacked(board, board.kingSquare[side], side);
                    takeBack(board, m, side, saved);
                }
                const bool isLegal = std::find(legal.begin(), legal.end(), m) != legal.end();
                ASSERT_EQ(accepted, isLegal) << start << " step " << step << " move " << moveName(m);
            }
            ++positions;
            makeMove(board, legal[next() % legal.size()], side);
            board.sideToMove ^= 1;
        }
    }
    // Five starts of at most 60 steps give up to 300 positions. The bound makes the test fail if
    // games end so early that little was checked.
    EXPECT_GT(positions, 200);
}

}  // namespace
