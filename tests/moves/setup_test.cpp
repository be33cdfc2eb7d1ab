// SPDX-License-Identifier: GPL-3.0-or-later
// Setting up positions from FEN text: every field read leniently, rights and targets checked
// against the placement, the packed clocks, the key history, and which set-ups can be played.
#include "moves/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "tests/board/board_helpers.h"

namespace {

using boardtest::board;
using boardtest::moveCount;
using boardtest::moveStack;

using boardtest::consistencyFault;
using boardtest::squareAt;
using boardtest::squareNames;
using boardtest::squaresOf;

TEST(PieceLetters, LookupGivesKindAndSide) {
    struct Case {
        char letter;
        int kind;
        int side;  // 7 when the side must stay as it was
    };
    const std::vector<Case> cases = {
        {'p', Pawn, Black}, {'K', King, White}, {'.', EnPassant, White}, {'n', Knight, Black}, {'Q', Queen, White},
        {'b', Bishop, Black}, {'r', Rook, Black}, {'k', King, Black}, {'x', NoPiece, 7}, {'1', NoPiece, 7},
        {'*', NoPiece, 7}, {'0', NoPiece, 7},
    };
    for (const Case& c : cases) {
        int side = 7;
        EXPECT_EQ(lookupPieceLetter(c.letter, side), c.kind) << c.letter;
        EXPECT_EQ(side, c.side) << c.letter;
    }
}

struct SetUpCase {
    const char* fen;
    int pieces;
    int material;
    int sideToMove;
    int stateFlags;
    int plyClock;
    const char* kings;  // White's king square, then Black's
};

TEST(SetPosition, FieldsOfWellFormedTexts) {
    const std::vector<SetUpCase> cases = {
        {StartPositionFen, 32, 0, White, 0x3C0, 0, "e1 e8"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 32, 0, White, 0x3C0, 0, "e1 e8"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 32, 0, Black, 0x3D4, 1, "e1 e8"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 12 40", 3, 500, White, 0x40, 12 * 2048 + 78, "e1 e8"},
        {"4k3/8/8/8/8/8/8/4K2R w K", 3, 500, White, 0x40, 0, "e1 e8"},
        {"4k3/8/8/8/8/8/8/4K2R b K", 3, 500, Black, 0x40, 1, "e1 e8"},
        {"r6k/1q6/8/8/8/8/3NB3/K7 b - - 7 31", 6, 600 - 1450, Black, 0, 7 * 2048 + 61, "a1 h8"},
        {"4k3/8/8/8/8/8/8/4K3", 2, 0, White, 0, 0, "e1 e8"},
    };
    for (const SetUpCase& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(popCount(occupancy(board)), c.pieces) << c.fen;
        EXPECT_EQ(board.materialBalance, c.material) << c.fen;
        EXPECT_EQ(board.sideToMove, c.sideToMove) << c.fen;
        EXPECT_EQ(board.stateFlags, c.stateFlags) << c.fen;
        EXPECT_EQ(board.plyClock, c.plyClock) << c.fen;
        EXPECT_EQ(squareNames(squareBit[board.kingSquare[White]]), std::string(c.kings).substr(0, 2)) << c.fen;
        EXPECT_EQ(squareNames(squareBit[board.kingSquare[Black]]), std::string(c.kings).substr(3, 2)) << c.fen;
        EXPECT_EQ(consistencyFault(), "") << c.fen;
    }
}

TEST(SetPosition, PlacesEveryPieceOfTheStartPosition) {
    setPosition(board, StartPositionFen);
    struct Case {
        int kind;
        const char* squares;
    };
    const std::vector<Case> cases = {
        {Pawn, "a2 b2 c2 d2 e2 f2 g2 h2 a7 b7 c7 d7 e7 f7 g7 h7"},
        {Knight, "b1 g1 b8 g8"},
        {Bishop, "c1 f1 c8 f8"},
        {Rook, "a1 h1 a8 h8"},
        {Queen, "d1 d8"},
        {King, "e1 e8"},
        {NoPiece, ""},
        {EnPassant, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(squareNames(board.kindBoards[c.kind]), squareNames(squaresOf(c.squares)));
    EXPECT_EQ(board.sideBoards[White], 0xFFFFULL);
    EXPECT_EQ(board.sideBoards[Black], 0xFFFFULL << 48);
    // The written-out form with 8s is the same position and the same key.
    const std::uint64_t key = board.positionKey;
    setPosition(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(board.positionKey, key);
}

TEST(SetPosition, UnknownLettersOccupyTheirSquareAsKindZero) {
    // 'x' follows the Black king, so it takes Black's side; '0' and '9' take White's after 'K'.
    setPosition(board, "4k3/8/8/8/8/8/8/x3K09 w - - 0 1");
    EXPECT_EQ(squareNames(board.kindBoards[NoPiece]), squareNames(squaresOf("a1 f1 g1")));
    EXPECT_EQ(squareNames(board.sideBoards[Black]), squareNames(squaresOf("a1 e8")));
    EXPECT_EQ(squareNames(board.sideBoards[White]), squareNames(squaresOf("e1 f1 g1")));
    EXPECT_EQ(board.materialBalance, 0);
    const std::uint64_t expected = zobristKeys[pieceKeyIndex(Black, King, squareAt("e8"))] ^
                                   zobristKeys[pieceKeyIndex(Black, NoPiece, squareAt("a1"))] ^
                                   zobristKeys[pieceKeyIndex(White, King, squareAt("e1"))] ^
                                   zobristKeys[pieceKeyIndex(White, NoPiece, squareAt("f1"))] ^
                                   zobristKeys[pieceKeyIndex(White, NoPiece, squareAt("g1"))];
    EXPECT_EQ(board.positionKey, expected);
    EXPECT_EQ(positionIsPlayable(board), 0);
}

TEST(SetPosition, SquaresBeyondTheBoardAreDropped) {
    struct Case {
        const char* fen;
        const char* white;
        const char* black;
    };
    const std::vector<Case> cases = {
        {"4k3/8/8/8/8/8/8/4K3R w - - 0 1", "e1", "e8"},               // a ninth file
        {"4k3/8/8/8/8/8/8/4K3/R7 w - - 0 1", "e1", "e8"},             // a ninth rank
        {"4k3/8/8/8/8/8/8/4K3/////////////RRRR w - - 0 1", "e1", "e8"},  // far below the board
        {"4k3/8/8/8/8/8/8/88888888K w - - 0 1", "", "e8"},            // far to the right
        {"pppppppppppp/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "a8 b8 c8 d8 e8 f8 g8 h8"},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(squareNames(board.sideBoards[White]), squareNames(squaresOf(c.white))) << c.fen;
        EXPECT_EQ(squareNames(board.sideBoards[Black]), squareNames(squaresOf(c.black))) << c.fen;
        EXPECT_EQ(consistencyFault().find("overlap"), std::string::npos) << c.fen;
    }
}

TEST(SetPosition, OverlongTokensAreBounded) {
    const std::vector<std::string> texts = {
        std::string(5000, '1') + "K w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w " + std::string(3000, 'K') + " - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - " + std::string(3000, 'e') + " 0 1",
        "4k3/8/8/8/8/8/8/4K3 " + std::string(3000, 'b'),
        std::string(20000, '/'),
        "",
    };
    for (const std::string& text : texts) {
        setPosition(board, text.c_str());
        EXPECT_EQ(board.stateFlags & ~CastlingBits, 0) << text.substr(0, 40);
        EXPECT_GE(board.plyClock, 0) << text.substr(0, 40);
        EXPECT_EQ(board.kindBoards[Pawn] | board.kindBoards[Rook], 0u) << text.substr(0, 40);
    }
    // Nothing but a long run of empty squares and a king: no square off the board is touched.
    setPosition(board, (std::string(5000, '1') + "K w - - 0 1").c_str());
    EXPECT_EQ(occupancy(board), 0u);
}

TEST(SetPosition, MissingSideFieldMeansWhiteToMove) {
    setPosition(board, "4k3/8/8/8/8/8/8/4K3 b");
    setPosition(board, "4k3/8/8/8/8/8/8/4K3");
    EXPECT_EQ(board.sideToMove, White);
    EXPECT_EQ(board.plyClock, 0);
    EXPECT_EQ(board.stateFlags, 0);
    setPosition(board, "4k3/8/8/8/8/8/8/4K3 b");
    setPosition(board, "");
    EXPECT_EQ(board.sideToMove, White);
    EXPECT_EQ(occupancy(board), 0u);
    EXPECT_EQ(board.positionKey, 0u);
}

TEST(SetPosition, CastlingRightsNeedKingAndRookAtHome) {
    struct Case {
        const char* fen;
        int rights;
    };
    const std::vector<Case> cases = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0},
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", 0x3C0 & ~WhiteKingSide},
        {"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", 0x3C0 & ~WhiteQueenSide},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", BlackKingSide | BlackQueenSide},
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0 & ~BlackQueenSide},
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0 & ~BlackKingSide},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WhiteKingSide | WhiteQueenSide},
        {"r3k2r/8/8/8/8/8/8/R3K2B w KQkq - 0 1", 0x3C0 & ~WhiteKingSide},
        {"R3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", WhiteKingSide | BlackKingSide},
        {"r3K2r/8/8/8/8/8/8/R3k2R w KQkq - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", WhiteKingSide | BlackQueenSide},
        {"r3k2r/8/8/8/8/8/8/R3K2R w xKyqz - 0 1", WhiteKingSide | BlackQueenSide},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(board.stateFlags & CastlingBits, c.rights) << c.fen;
    }
}

// Chess960 rights: K and Q name the outermost rook on that side of the king, a file letter the
// rook on that file. Read as standard chess, the same texts keep only the rights of kings and
// rooks at home and note that Chess960 was needed. X-FEN writes the letter only for a rook that is
// not the outermost.
TEST(SetPosition, Chess960RightsNameTheirRooks) {
    struct Case {
        const char* fen;
        int rules;
        int rights;
        const char* rooks;  // the rook of each right: White and Black king side, then queen side
        int anyStart;
        int needsChess960;
        const char* written;  // the castling field writeFen gives
    };
    const std::vector<Case> cases = {
        {StartPositionFen, Chess960Castling, 0x3C0, "h1 h8 a1 a8", 0, 0, "KQkq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", Chess960Castling, 0x3C0, "h1 h8 a1 a8", 0, 0,
         "KQkq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", StandardCastling, 0x3C0, "h1 h8 a1 a8", 0, 0,
         "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", Chess960Castling, 0x3C0,
         "h1 h8 f1 f8", 1, 0, "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", Chess960Castling, 0x3C0,
         "h1 h8 f1 f8", 1, 0, "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", StandardCastling, 0, "h1 h8 a1 a8", 0,
         1, "-"},
        // An inner rook: its file letter, read and written; the outer one keeps its K.
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", Chess960Castling, WhiteQueenSide | BlackQueenSide, "h1 h8 c1 c8", 1,
         0, "Cc"},
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Qq - 0 1", Chess960Castling, WhiteQueenSide | BlackQueenSide, "h1 h8 a1 a8", 0,
         0, "Qq"},
        {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", StandardCastling, 0, "h1 h8 a1 a8", 0, 1, "-"},
        {"4k2r/8/8/8/8/8/8/4K1RR w GKk - 0 1", Chess960Castling, WhiteKingSide | BlackKingSide, "g1 h8 a1 a8", 1, 0,
         "Gk"},
        // The first letter of a wing decides; a file without a rook, a rook beyond no king, or the
        // king's own file names nothing.
        {"4k2r/8/8/8/8/8/8/4K1RR w KG - 0 1", Chess960Castling, WhiteKingSide, "h1 h8 a1 a8", 0, 0, "K"},
        {"4k3/8/8/8/8/8/8/R3K3 w BEKq - 0 1", Chess960Castling, 0, "h1 h8 a1 a8", 0, 0, "-"},
        {"8/8/8/8/8/8/4k3/R6K w Q - 0 1", Chess960Castling, WhiteQueenSide, "h1 h8 a1 a8", 1, 0, "Q"},
        {"8/8/8/8/8/8/k7/R6K w Qkq - 0 1", Chess960Castling, WhiteQueenSide, "h1 h8 a1 a8", 1, 0, "Q"},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen, c.rules);
        EXPECT_EQ(board.stateFlags & CastlingBits, c.rights) << c.fen;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(board.castling.rookSquare[i], squareAt(c.rooks + 3 * i)) << c.fen << " " << i;
        }
        EXPECT_EQ(board.castling.anyStart, c.anyStart) << c.fen;
        EXPECT_EQ(board.castling.needsChess960, c.needsChess960) << c.fen;
        // The rights kept: a piece leaving or landing on a right's rook square clears that right alone.
        for (int i = 0; i < 4; ++i) {
            const int right = castlingRight(i & 1, i < 2);
            EXPECT_EQ(board.castling.keepMask[board.castling.rookSquare[i]] & CastlingBits, CastlingBits & ~right)
                << c.fen << " " << i;
        }
        int kept = 0;
        for (Square sq = 0; sq < 64; ++sq) kept += board.castling.keepMask[sq] == StateFlagBits;
        EXPECT_EQ(kept, 60) << c.fen;
        char written[FenTextSize];
        writeFen(board, written);
        std::string field = written;
        field = field.substr(field.find(' ') + 3);
        EXPECT_EQ(field.substr(0, field.find(' ')), c.written) << c.fen;
        // What is written reads back as the same position.
        const BoardState read = board;
        setPosition(board, written, c.rules);
        EXPECT_EQ(boardtest::boardDifference(board, read), "") << written;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(board.castling.rookSquare[i], read.castling.rookSquare[i]) << written;
    }
}

TEST(WriteFen, EveryFieldAsRead) {
    const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 12 40",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w KQkq - 1 9",
    };
    for (const std::string& fen : fens) {
        setPosition(board, fen.c_str(), Chess960Castling);
        char written[FenTextSize];
        EXPECT_EQ(std::string(writeFen(board, written)), fen);
    }
}

TEST(SetPosition, EnPassantTargetNeedsAPawnThatCouldJustHaveAdvanced) {
    struct Case {
        const char* fen;
        const char* target;  // "" for none
    };
    const std::vector<Case> cases = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e3"},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "d6"},
        {"4k3/8/8/p7/8/8/8/4K3 w - a6 0 1", "a6"},
        {"4k3/8/8/8/7P/8/8/4K3 b - h3 0 1", "h3"},
        // No pawn beyond the target, or it is the mover's own pawn.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", ""},
        {"4k3/8/8/3P4/8/8/8/4K3 w - d6 0 1", ""},
        // The target on the wrong rank for the side to move.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", ""},
        {"4k3/8/8/3p4/8/8/8/4K3 b - d6 0 1", ""},
        // The target or the square the pawn came from is occupied.
        {"4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1", ""},
        {"4k3/3n4/8/3p4/8/8/8/4K3 w - d6 0 1", ""},
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", ""},
        // Texts that name no square.
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", ""},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d 0 1", ""},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d9 0 1", ""},
        {"4k3/8/8/3p4/8/8/8/4K3 w - i6 0 1", ""},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        const int expected = c.target[0] == '\0' ? 0 : squareAt(c.target);
        EXPECT_EQ(board.stateFlags & EnPassantBits, expected) << c.fen;
    }
}

// An en-passant target is only sound when the position before the two-square advance was
// legal. A set-up whose target implies an illegal earlier position (the side to move already in
// check then) must not lead the generators, which trust the history, into illegal moves: the
// set-up has to drop the target or call the position unplayable.
TEST(SetPosition, PlayableSetUpsNeverYieldMovesIntoCheck) {
    struct Case {
        const char* fen;
        bool sound;  // a position a legal game reaches: it stays playable and keeps its target
    };
    const std::vector<Case> cases = {
        {"7k/8/8/K2Pp2r/8/8/8/8 w - e6 0 1", true},
        {"4k3/8/8/3Pp3/3K4/8/8/8 w - e6 0 2", true},
        {"k6b/8/8/4Pp2/8/8/8/K7 w - f6 0 1", true},
        {"8/8/8/8/R2pP2k/8/8/K7 b - e3 0 1", true},
        {"8/8/8/8/k2pP2R/8/8/7K b - e3 0 1", true},
        // The king was in check from the d5 pawn before f7-f5; e5xf6 leaves that check.
        {"4k3/8/8/3pPp2/2K5/8/8/8 w - f6 0 1", false},
        // The bishop saw h1 through d5 before d7-d5; e5xd6 opens the diagonal again.
        {"b3k3/8/8/3pP3/8/8/8/7K w - d6 0 1", false},
        // The bishop behind the checking pawn saw d4 before e7-e5; d5xe6 uncovers it.
        {"4k3/8/5b2/3Pp3/3K4/8/8/8 w - e6 0 2", false},
        // The same for Black: the bishop saw a8 through the empty e4 before e2-e4.
        {"k7/8/8/8/3pP3/8/8/4K2B b - e3 0 1", false},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        const int side = board.sideToMove;
        if (c.sound) {
            EXPECT_EQ(positionIsPlayable(board), 1) << c.fen;
            EXPECT_NE(board.stateFlags & EnPassantBits, 0) << c.fen;
        }
        if (!positionIsPlayable(board)) continue;
        for (int captures = 0; captures <= 1; ++captures) {
            if (captures) {
                boardtest::generateCapturesForSideToMove(0);
            } else {
                boardtest::generateForSideToMove(0);
            }
            for (int i = 0; i < moveCount[0]; ++i) {
                const Move m = moveStack[0][i];
                const boardtest::SavedFields saved = boardtest::saveFields();
                makeMove(board, m, side);
                EXPECT_EQ(boardtest::slowAttackers(board.kingSquare[side], side ^ 1), 0u)
                    << c.fen << " generates " << boardtest::moveName(m);
                makeMove(board, m, side);
                boardtest::restoreFields(saved);
            }
        }
    }
}

TEST(SetPosition, ClocksFitThePackedCounter) {
    struct Case {
        const char* fen;
        int plyClock;
    };
    const std::vector<Case> cases = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 2", 3 * 2048 + 3},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99 60", 99 * 2048 + 118},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5", 5 * 2048},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(board.plyClock, c.plyClock) << c.fen;
    }
    // Counters the record cannot hold stay inside it: the ply index keeps its parity and range,
    // and a huge halfmove clock still reads as at least fifty moves.
    struct Absurd {
        const char* fen;
        int side;
        bool fiftyDrawn;
    };
    const std::vector<Absurd> absurd = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", White, false},
        {"4k3/8/8/8/8/8/8/4K3 b - - -4 -7", Black, false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 5000", White, false},
        {"4k3/8/8/8/8/8/8/4K3 b - - 100000 99999999", Black, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 2147483647 2147483647", White, true},
    };
    for (const Absurd& c : absurd) {
        setPosition(board, c.fen);
        EXPECT_GE(board.plyClock, 0) << c.fen;
        EXPECT_EQ(plyIndexOf(board.plyClock) & 1, c.side) << c.fen;
        EXPECT_EQ(fiftyClockOf(board.plyClock) >= 100, c.fiftyDrawn) << c.fen;
        EXPECT_EQ(board.keyHistory[plyIndexOf(board.plyClock)], searchKey(board)) << c.fen;
    }
}

TEST(SetPosition, ClearsTheHistoryBelowItsPlyAndRecordsItsOwnKey) {
    for (auto& key : board.keyHistory) key = 0xDEADBEEFULL;
    setPosition(board, "4k3/8/8/8/8/8/8/4K2R w K - 12 40");
    for (int i = 0; i < 78; ++i) ASSERT_EQ(board.keyHistory[i], 0u) << i;
    EXPECT_EQ(board.keyHistory[78], searchKey(board));
    EXPECT_EQ(board.keyHistory[78], board.positionKey ^ zobristKeys[stateKeyIndex(White, 0x40)]);
    EXPECT_EQ(board.keyHistory[79], 0xDEADBEEFULL);

    setPosition(board, "4k3/8/8/8/8/8/8/4K2R b - - 0 1");
    EXPECT_EQ(board.keyHistory[1], board.positionKey ^ zobristKeys[stateKeyIndex(Black, 0)]);
}

TEST(SetPosition, KeepsTheKingSquareOfASideWithoutKing) {
    setPosition(board, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    setPosition(board, "8/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(board.kingSquare[White], squareAt("h1"));
    EXPECT_EQ(board.kingSquare[Black], squareAt("e8"));
    EXPECT_EQ(positionIsPlayable(board), 0);
}

TEST(SetPosition, KeyEqualsTheKeyOfTheSamePositionReachedByMoves) {
    struct Case {
        const char* start;
        const char* moves;
        const char* result;
    };
    const std::vector<Case> cases = {
        {StartPositionFen, "e2e4 e7e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {StartPositionFen, "g1f3 g8f6 f3g1 f6g8", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q e8d7", "1Q6/3k4/8/8/8/8/8/4K3 w - - 1 2"},
    };
    for (const Case& c : cases) {
        setPosition(board, c.start);
        ASSERT_EQ(boardtest::playMoves(c.moves), "") << c.start;
        const std::uint64_t placementKey = board.positionKey;
        const std::uint64_t fullKey = searchKey(board);
        const int flags = board.stateFlags;
        const int clock = board.plyClock;
        const int material = board.materialBalance;
        setPosition(board, c.result);
        EXPECT_EQ(board.positionKey, placementKey) << c.moves;
        EXPECT_EQ(searchKey(board), fullKey) << c.moves;
        EXPECT_EQ(board.stateFlags, flags) << c.moves;
        EXPECT_EQ(board.plyClock, clock) << c.moves;
        EXPECT_EQ(board.materialBalance, material) << c.moves;
    }
}

TEST(PositionIsPlayable, AcceptsOnlyPositionsTheEngineCanPlay) {
    struct Case {
        const char* fen;
        int playable;
    };
    const std::vector<Case> cases = {
        {StartPositionFen, 1},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 1},      // the side to move may be in check
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 0},      // the side not to move may not
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", 0},      // not even by a pawn
        {"8/8/8/8/8/8/3k4/4K3 w - - 0 1", 0},        // kings side by side
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", 0},          // no Black king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 0},       // two White kings
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", 0},       // two Black kings
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},       // pawn on rank 8
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", 0},       // pawn on rank 1
        {"4k3/8/8/8/8/8/8/x3K3 w - - 0 1", 0},       // unknown letter
        {"4k3/8/8/8/8/8/8/4K2. w - - 0 1", 0},       // the en-passant letter on the board
        {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", 0},  // nine pawns
        {"4k3/8/8/8/8/QQQQQQQQ/Q7/4K3 b - - 0 1", 1},  // nine queens can come from eight promotions
        {"4k3/8/8/8/8/QQQQQQQQ/QQ6/4K3 b - - 0 1", 0},  // ten cannot
        {"4k3/8/8/8/8/NNNNNNNN/PPP5/4K3 w - - 0 1", 0},  // six promoted knights and three pawns
        {"4k3/8/8/8/8/NNNNNNNN/PP6/4K3 w - - 0 1", 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 1},
    };
    for (const Case& c : cases) {
        setPosition(board, c.fen);
        EXPECT_EQ(positionIsPlayable(board), c.playable) << c.fen;
    }
}

}  // namespace
