// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moves/makemove.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

using boardtest::boardDifference;
using boardtest::consistencyFault;
using boardtest::findMove;
using boardtest::generateForSideToMove;
using boardtest::moveName;

// One row of the move table. The placement is spelled out in full, while the three numbers are the
// raw values the board must hold once the move has been made.
struct MakeCase {
    const char* fen;
    const char* move;
    const char* placement;  // the placement after the move
    // Castling rights sit in 0x3C0, with the en-passant target square below them, counted from a1
    // = 0. White's rights are 0x40 king side and 0x100 queen side, Black's 0x80 and 0x200, so e2e4
    // from the start gives 0x3C0 | 20, where 20 is e3.
    int stateFlags;
    // The low eleven bits count plies from the start of the game; the bits above count plies since
    // a pawn move or capture. 0x801 is therefore one of each.
    int plyClock;
    // White's material minus Black's after the move, not the change the move made.
    int materialBalance;
};

// The board holds expected's pieces, kings and placement key.
void expectPlacement(const BoardState& expected, const char* move) {
    // Piece boards are compared one by one so that a failure names the kind that went wrong.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(board.kindBoards[k], expected.kindBoards[k]) << move << " kind " << k;
    EXPECT_EQ(board.sideBoards[White], expected.sideBoards[White]) << move;
    EXPECT_EQ(board.sideBoards[Black], expected.sideBoards[Black]) << move;
    EXPECT_EQ(board.kingSquare[White], expected.kingSquare[White]) << move;
    EXPECT_EQ(board.kingSquare[Black], expected.kingSquare[Black]) << move;
    // The expected board is set up with White to move and no rights, yet its key must match even
    // after Black's moves or with rights left. The key therefore depends on the pieces alone.
    EXPECT_EQ(board.positionKey, expected.positionKey) << move;
}

// Each row makes its move once and checks the result field by field, then makes the same move for
// the same side again. That second call together with the saved fields must give back the starting
// board exactly.
TEST(MakeMove, UpdatesEveryFieldAndTakesBackByRepetition) {
    // Two rows worked through: "5 10" with White to move is ply 18 and fifty clock 5, so castling
    // gives 6 * 2048 + 19. In the b2a1q row White starts 400 ahead (two rooks against a rook and a
    // pawn); losing a rook costs 500 and the pawn turning into a queen 850, hence 400 - 1350.
    const std::vector<MakeCase> cases = {
        {StartPositionFen, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", 0x3C0 | 20, 1, 0},
        {StartPositionFen, "g1f3", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R", 0x3C0, 0x801, 0},
        // Black's two-square advance replaces White's target.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR", 0x3C0 | 44, 2, 0},
        // En passant both ways: the pawn behind the target disappears.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6",
         "rnbqkbnr/ppp1p1pp/3P4/5p2/8/8/PPPP1PPP/RNBQKBNR", 0x3C0, 5, 100},
        {"8/8/8/8/3pP3/8/8/4K2k b - e3 0 1", "d4e3", "8/8/8/8/8/4p3/8/4K2k", 0, 2, -100},
        // Promotion capturing a rook on its corner takes that right only.
        {"r3k3/8/8/8/8/8/1p6/R3K2R b KQq - 0 1", "b2a1q", "r3k3/8/8/8/8/8/8/q3K2R", WhiteKingSide | BlackQueenSide,
         2, 400 - 1350},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 7 1", "a7b8r", "1R2k3/8/8/8/8/8/8/4K3", 0, 1, 500},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 3 1", "a7a8n", "N3k3/8/8/8/8/8/8/4K3", 0, 1, 290},
        // Castling moves the rook as well, clears both rights of the side and keeps the fifty clock running.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1", 0x280, 6 * 2048 + 19, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R", 0x280, 6 * 2048 + 19, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 10", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R", 0x140, 6 * 2048 + 20, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 10", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R", 0x140, 6 * 2048 + 20, 0},
        // Rights fall with the king's move, with their rook's move, and with their rook's capture.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", "r3k2r/8/8/8/8/8/4K3/R6R", 0x280, 0x801, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", "r3k2r/8/8/8/8/8/R7/4K2R", 0x2C0, 0x801, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h7", "r3k3/7r/8/8/8/8/8/R3K2R", 0x340, 0x802, 0},
        {"r3k2r/8/8/8/3R4/8/8/R3K2R w KQkq - 0 1", "d4d5", "r3k2r/8/8/3R4/8/8/8/R3K2R", 0x3C0, 0x801, 500},
        {"r3k2r/8/6N1/8/8/8/8/R3K2R w KQkq - 0 1", "g6h8", "r3k2N/8/8/8/8/8/8/R3K2R", 0x340, 1, 790},
    };
    for (const MakeCase& c : cases) {
        // The suffix only completes the FEN. Its side, rights and clocks are not the ones expected
        // after the move, which is why expectPlacement leaves those fields out and the row
        // supplies them.
        setPosition(board, (std::string(c.placement) + " w - - 0 1").c_str());
        const BoardState expected = board;
        setPosition(board, c.fen);
        const BoardState before = board;
        generateForSideToMove(0);
        // The move is looked up among the generated ones, because a Move also carries the piece,
        // the capture and the promotion, which the text alone does not give. Zero means that no
        // generated move has this name.
        const Move m = findMove(0, c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        // Has to come before makeMove, since these are the values the take-back puts back.
        const boardtest::SavedFields saved = boardtest::saveFields();
        makeMove(board, m, board.sideToMove);
        expectPlacement(expected, c.move);
        EXPECT_EQ(board.stateFlags, c.stateFlags) << c.move;
        EXPECT_EQ(board.plyClock, c.plyClock) << c.move;
        EXPECT_EQ(board.materialBalance, c.materialBalance) << c.move;
        // Making a move does not pass the turn; that is left to the caller. It is also why the
        // next call can hand over board.sideToMove again and still mean the side that moved.
        EXPECT_EQ(board.sideToMove, before.sideToMove) << c.move;
        makeMove(board, m, board.sideToMove);
        boardtest::restoreFields(saved);
        EXPECT_EQ(boardDifference(board, before), "") << c.move;
    }
}

// Chess960: the king may stay or move one file, king and rook may swap squares, and a rook that
// moves or is taken loses its own right only, not one of a rook in the corner. Moves are named as
// UCI names them there (castling as the king taking its rook).
TEST(MakeMove, Chess960CastlingAndRights) {
    struct Case {
        const char* fen;
        const char* move;
        const char* placement;
        int stateFlags;
        int materialBalance;
    };
    // Flags worked through: in the "Cc" rows White's right belongs to the c1 rook. Moving the a1
    // rook leaves 0x300, both queen-side rights, while moving the c1 rook leaves 0x200, Black's
    // alone. In the last row b1b8 moves one castling rook and takes the other, so both rights go
    // and the flags are 0.
    const std::vector<Case> cases = {
        {"r5kr/8/8/8/8/8/8/R5KR w KQkq - 0 1", "g1h1", "r5kr/8/8/8/8/8/8/R4RK1", 0x280, 0},
        {"rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", "b1a1", "rk5r/8/8/8/8/8/8/2KR3R", 0x280, 0},
        {"5k2/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", "5k2/8/8/8/8/8/8/5RK1", 0, 500},
        {"r1r1k3/8/8/8/8/8/8/4K3 b c - 0 1", "e8c8", "r1kr4/8/8/8/8/8/8/4K3", 0, -1000},
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", "a1b1", "r1r1k3/8/8/8/8/8/8/1RR1K3", 0x300, 0},
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", "c1d1", "r1r1k3/8/8/8/8/8/8/R2RK3", 0x200, 0},
        {"1r2k3/8/8/8/8/8/8/1R2K3 w Bb - 0 1", "b1b8", "1R2k3/8/8/8/8/8/8/4K3", 0, 500},
    };
    for (const Case& c : cases) {
        setPosition(board, (std::string(c.placement) + " w - - 0 1").c_str());
        const BoardState expected = board;
        // The castling mode is needed only here; the expected board above has no rights to
        // interpret.
        setPosition(board, c.fen, Chess960Castling);
        const BoardState before = board;
        generateForSideToMove(0);
        Move m = 0;
        for (int i = 0; i < moveCount[0]; ++i) {
            // Room for the longest move text, four characters for the squares and one for a
            // promotion, plus the terminating zero.
            char text[6];
            // The name is built for each generated move in the king-takes-rook form, so b1a1 here
            // finds the castling move that ends with the king on c1 and the rook on d1.
            if (std::string(moveTextOn(board, moveStack[0][i], CastleAsKingTakesRook, text)) == c.move) {
                m = moveStack[0][i];
            }
        }
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        // Predicts the key and flags without touching the board, so it must be asked before
        // makeMove; afterwards both must agree with what the move really produced.
        const KeysAfterMove keys = keysAfterMove(board, m, board.sideToMove);
        const boardtest::SavedFields saved = boardtest::saveFields();
        makeMove(board, m, board.sideToMove);
        expectPlacement(expected, c.move);
        EXPECT_EQ(keys.positionKey, board.positionKey) << c.move;
        EXPECT_EQ(keys.stateFlags, board.stateFlags) << c.move;
        EXPECT_EQ(board.stateFlags, c.stateFlags) << c.move;
        EXPECT_EQ(board.materialBalance, c.materialBalance) << c.move;
        EXPECT_EQ(consistencyFault(), "") << c.move;
        makeMove(board, m, board.sideToMove);
        boardtest::restoreFields(saved);
        EXPECT_EQ(boardDifference(board, before), "") << c.move;
    }
}

TEST(MakeMove, PlyClockCountsPliesAndThePliesSinceAPawnMoveOrCapture) {
    struct Case {
        const char* moves;
        int plyIndex;
        int fiftyClock;
    };
    // In the fourth row the knight's capture on e4 resets the fifty clock while the ply index goes
    // on to 4. The last row has neither pawn move nor capture, so both counts reach 5.
    const std::vector<Case> cases = {
        {"e2e4", 1, 0},
        {"e2e4 g8f6 b1c3", 3, 2},
        {"e2e4 g8f6 b1c3 f6e4", 4, 0},
        {"g1f3 g8f6 f3g1 f6g8 g1f3", 5, 5},
    };
    for (const Case& c : cases) {
        setPosition(board, StartPositionFen);
        // An empty string means that the whole line was played; otherwise the counts below would
        // belong to some shorter game.
        ASSERT_EQ(boardtest::playMoves(c.moves), "") << c.moves;
        EXPECT_EQ(plyIndexOf(board.plyClock), c.plyIndex) << c.moves;
        EXPECT_EQ(fiftyClockOf(board.plyClock), c.fiftyClock) << c.moves;
    }
}

// What kinds of moves a fixture contains, so the round trips below are known to cover them.
enum Category { Quiet, Capture, EnPassantCapture, Promotion, PromotionCapture, KingSideCastle, QueenSideCastle };

Category categoryOf(Move m) {
    // Castling shifts the king two files: e1g1 is 4 ^ 6 = 2 and e1c1 is 4 ^ 2 = 6, both 2 in the
    // low two bits. An ordinary king step gives 0, 1 or 3 there, so it cannot be mistaken for
    // castling.
    if (movePiece(m) == King && ((moveFrom(m) ^ moveTo(m)) & 3) == 2) {
        return moveTo(m) > moveFrom(m) ? KingSideCastle : QueenSideCastle;
    }
    // Promotions are sorted out before captures, because a promotion may capture as well. En
    // passant has its own nonzero marker in the captured field and so must be tested before the
    // general capture.
    if (movePromotion(m) != 0) return moveCaptured(m) != 0 ? PromotionCapture : Promotion;
    if (moveCaptured(m) == EnPassant) return EnPassantCapture;
    return moveCaptured(m) != 0 ? Capture : Quiet;
}

// Empty when the castling rights and the en-passant target are ones the placement supports.
std::string stateFault() {
    // True when the square is set both in the board of that kind and in the board of that side.
    const auto holds = [](int side, int kind, Square s) {
        return (board.kindBoards[kind] & board.sideBoards[side] & squareBit[s]) != 0;
    };
    const int f = board.stateFlags;
    // The squares are the standard homes, kings on 4 and 60 and rooks on 0, 7, 56 and 63, so this
    // check suits standard castling only, not the Chess960 positions above.
    if ((f & WhiteKingSide) && !(holds(White, King, 4) && holds(White, Rook, 7))) return "K right without pieces";
    if ((f & WhiteQueenSide) && !(holds(White, King, 4) && holds(White, Rook, 0))) return "Q right without pieces";
    if ((f & BlackKingSide) && !(holds(Black, King, 60) && holds(Black, Rook, 63))) return "k right without pieces";
    if ((f & BlackQueenSide) && !(holds(Black, King, 60) && holds(Black, Rook, 56))) return "q right without pieces";
    return "";
}

TEST(MakeMove, EveryMoveOfSeveralPositionsRoundTrips) {
    const std::vector<const char*> fixtures = {
        StartPositionFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    // Indexed by Category, one flag for each of its seven values; the names at the end of the test
    // follow the same order.
    bool seen[7] = {};
    for (const char* fen : fixtures) {
        setPosition(board, fen);
        const BoardState before = board;
        const int side = board.sideToMove;
        generateForSideToMove(0);
        ASSERT_GT(moveCount[0], 0) << fen;
        for (int i = 0; i < moveCount[0]; ++i) {
            const Move m = moveStack[0][i];
            seen[categoryOf(m)] = true;
            const boardtest::SavedFields saved = boardtest::saveFields();
            const KeysAfterMove predicted = keysAfterMove(board, m, side);
            makeMove(board, m, side);
            EXPECT_EQ(predicted.positionKey, board.positionKey) << fen << " " << moveName(m);
            EXPECT_EQ(predicted.stateFlags, board.stateFlags) << fen << " " << moveName(m);
            EXPECT_EQ(consistencyFault(), "") << fen << " " << moveName(m);
            EXPECT_EQ(stateFault(), "") << fen << " " << moveName(m);
            EXPECT_NE(board.sideBoards[side] & squareBit[moveTo(m)], 0u) << fen << " " << moveName(m);
            // Holds for castling too: with standard castling the rook lands on the d or f file,
            // never on the king's old square.
            EXPECT_EQ(board.sideBoards[side] & squareBit[moveFrom(m)], 0u) << fen << " " << moveName(m);
            // A double step is the only pawn move whose squares differ by exactly bit 16: e2e4 is
            // 12 ^ 28 = 16, with the target (12 + 28) / 2 = 20, e3. A single step such as 12 to 20
            // gives 24. The target is expected whether or not an enemy pawn could capture there; 0
            // stands for none.
            const int expectedTarget =
                movePiece(m) == Pawn && ((moveFrom(m) ^ moveTo(m)) == 16) ? (moveFrom(m) + moveTo(m)) / 2 : 0;
            EXPECT_EQ(board.stateFlags & EnPassantBits, expectedTarget) << fen << " " << moveName(m);
            const bool resets = movePiece(m) == Pawn || moveCaptured(m) != 0;
            // For "1 8" with White to move the clock is 2048 + 14. A quiet piece move makes it 2 *
            // 2048 + 15; a pawn move or capture masks off the upper part and leaves 15.
            EXPECT_EQ(board.plyClock, resets ? (before.plyClock + 1) & 0x7FF : before.plyClock + 0x801)
                << fen << " " << moveName(m);
            EXPECT_EQ(board.sideToMove, before.sideToMove);
            // makeMove must leave the key history alone; recording positions is up to the caller.
            EXPECT_TRUE(std::equal(board.keyHistory, board.keyHistory + KeyHistorySize, before.keyHistory))
                << fen << " " << moveName(m);
            makeMove(board, m, side);
            boardtest::restoreFields(saved);
            // Stops the test at once, because the remaining moves in the list are valid only on
            // the restored position.
            ASSERT_EQ(boardDifference(board, before), "") << fen << " " << moveName(m);
        }
        // The other way back: a copy of the position taken before the moves, put back after each.
        PositionCopy copy;
        copyPosition(board, copy);
        for (int i = 0; i < moveCount[0]; ++i) {
            const Move m = moveStack[0][i];
            makeMove(board, m, side);
            const std::uint64_t madeKey = board.positionKey;
            // Changes one history entry between the move and the restore, so that a restore which
            // overwrote the history would show up.
            board.keyHistory[7] = madeKey;  // the history is the caller's: putting the copy back leaves it
            restorePosition(board, copy);
            EXPECT_EQ(board.keyHistory[7], madeKey) << fen << " " << moveName(m);
            // Undoes the test's own change, so that the comparison with the starting board is not
            // upset by it.
            board.keyHistory[7] = before.keyHistory[7];
            ASSERT_EQ(boardDifference(board, before), "") << fen << " " << moveName(m) << " put back from a copy";
        }
    }
    const char* names[7] = {"quiet", "capture", "en passant", "promotion", "promotion with capture", "king-side castling",
                            "queen-side castling"};
    for (int c = 0; c < 7; ++c) EXPECT_TRUE(seen[c]) << "no " << names[c] << " move in the fixtures";
}

TEST(MakeMove, LongGamesUnwindToTheStart) {
    // Seeded with a constant; the one walk runs on through all games, so each game depends on
    // those played before it.
    boardtest::Walk walk{31337};
    for (const char* start : boardtest::StandardPositions) {
        for (int game = 0; game < 8; ++game) {
            setPosition(board, start);
            const BoardState initial = board;
            std::vector<Move> played;
            std::vector<boardtest::SavedFields> saved;
            std::vector<int> sides;
            // Caps the length of a game, which otherwise ends when the side to move has no move.
            for (int ply = 0; ply < 150; ++ply) {
                generateForSideToMove(0);
                if (moveCount[0] == 0) break;
                const Move m = moveStack[0][walk.next(static_cast<unsigned>(moveCount[0]))];
                // Fields, side and move are pushed together for each ply, so the three stacks stay
                // equally long and can be popped in step.
                saved.push_back(boardtest::saveFields());
                sides.push_back(board.sideToMove);
                played.push_back(m);
                const KeysAfterMove predicted = keysAfterMove(board, m, board.sideToMove);
                makeMove(board, m, board.sideToMove);
                // The turn is passed by hand here, so that the next generation is for the other
                // side.
                board.sideToMove ^= 1;
                // Asserts rather than expects: a wrong board would make every later ply of the
                // game fail as well.
                ASSERT_EQ(predicted.positionKey, board.positionKey) << start << " " << moveName(m) << " at ply " << ply;
                ASSERT_EQ(predicted.stateFlags, board.stateFlags) << start << " " << moveName(m) << " at ply " << ply;
                ASSERT_EQ(consistencyFault(), "") << start << " after " << moveName(m) << " at ply " << ply;
                ASSERT_EQ(stateFault(), "") << start << " after " << moveName(m) << " at ply " << ply;
            }
            while (!played.empty()) {
                // Newest move first, with the mover's side put back before the move is repeated,
                // since the board still has the opponent to move. The saved fields come last, as
                // the repeated move changes the clocks and flags again.
                board.sideToMove = sides.back();
                makeMove(board, played.back(), sides.back());
                boardtest::restoreFields(saved.back());
                played.pop_back();
                saved.pop_back();
                sides.pop_back();
            }
            // Compared only after the whole unwinding, so an error that one take-back leaves
            // behind still shows after up to 150 plies.
            EXPECT_EQ(boardDifference(board, initial), "") << start << " game " << game;
        }
    }
}

}  // namespace
