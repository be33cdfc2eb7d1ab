// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/movetext.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support.h"

using support::moveByText;

namespace {

constexpr const char* Start = "";
constexpr const char* TwoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
constexpr const char* PawnCaptures = "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1";
constexpr const char* PawnOrBishop = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1";
constexpr const char* Promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* BlackPromotion = "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1";
constexpr const char* WhiteCastles = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
constexpr const char* BlackCastles = "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1";
constexpr const char* BackRank = "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1";
constexpr const char* KingOnD1 = "4k3/8/8/8/8/8/8/R2K4 w - - 0 1";

// played: the coordinate text of the move taken; "" when the text fits the grammar but names no
// legal move (reported on standard error); "-" when it is no move at all (nothing reported).
struct TextCase {
    const char* fen;
    const char* text;
    const char* played;
};

const TextCase textCases[] = {
    // Coordinate and algebraic pawn moves.
    {Start, "e2e4\n", "e2e4"},
    {Start, "e4", "e2e4"},
    {Start, "Pe4", "e2e4"},
    {Start, "e2e4    \n", "e2e4"},
    {Start, "e4 trailing words", "e2e4"},
    {Start, "e2-e4", ""},  // read as a pawn move to e2
    {Start, "e5", ""},
    // Pieces.
    {Start, "Nf3", "g1f3"},
    {Start, "Nf3+", "g1f3"},
    {Start, "Ng1f3", "g1f3"},
    {Start, "g1f3\n", "g1f3"},
    {Start, "Nxf3", "g1f3"},
    {Start, "nf3", "-"},  // lower case n is neither a piece letter nor a file
    {Start, "Xf3", "-"},
    {Start, "Nf", "-"},
    {Start, "e9", "-"},
    {Start, "i4", "-"},
    {Start, "", "-"},
    {Start, "0-0", "-"},  // castling is written with the letter O only
    {Start, "e2e", "-"},
    {Start, "e2e9", "-"},
    // Hints pick among pieces that reach the same square; a text that fits both is refused.
    {TwoKnights, "Nbd2", "b1d2"},
    {TwoKnights, "N1d2", "b1d2"},
    {TwoKnights, "Nfd2", "f3d2"},
    {TwoKnights, "N3d2", "f3d2"},
    {TwoKnights, "Nd2", ""},
    {TwoKnights, "Nd4", "f3d4"},
    {TwoKnights, "Nad2", ""},
    {PawnCaptures, "xd5", ""},  // both pawns capture there
    {PawnCaptures, "xe5", "e4e5"},  // read as the push it fits
    {KingOnD1, "O-O-O", "d1c1"},    // read as the king's step to c1
    {PawnCaptures, "exd5", "e4d5"},
    {PawnCaptures, "ed5", "e4d5"},
    {PawnCaptures, "cxd5", "c4d5"},
    {PawnCaptures, "e4d5", "e4d5"},
    {PawnOrBishop, "bxc3", "b2c3"},
    {PawnOrBishop, "Bxc3", "d2c3"},
    {PawnOrBishop, "Bc3", "d2c3"},
    // Promotions: a letter after the squares or after "=", either case; none means all four match
    // and the last one listed, the bishop, is taken.
    {Promotion, "a7a8q", "a7a8q"},
    {Promotion, "a7a8Q\n", "a7a8q"},
    {Promotion, "a8=Q", "a7a8q"},
    {Promotion, "a8=q+", "a7a8q"},
    {Promotion, "a8=N", "a7a8n"},
    {Promotion, "a7a8r", "a7a8r"},
    {Promotion, "a7a8", "a7a8b"},
    {Promotion, "a8", "a7a8b"},
    {Promotion, "a8Q", "-"},
    {Promotion, "a7a8k", ""},
    {BlackPromotion, "bxa1=N", "b2a1n"},
    {BlackPromotion, "b2b1q", "b2b1q"},
    {BlackPromotion, "b1=Q", "b2b1q"},
    // Castling texts become king moves.
    {WhiteCastles, "O-O", "e1g1"},
    {WhiteCastles, "O-O-O\n", "e1c1"},
    {BlackCastles, "O-O", "e8g8"},
    {BlackCastles, "O-O-O", "e8c8"},
    {BackRank, "Qd8#", "d1d8"},
};

class MoveTextTest : public testing::Test {
protected:
    support::SettingsGuard guard;
};

// Looks the case's text up with the reading given and checks what it found; nothing is printed
// and nothing played.
void expectReading(const TextCase& c, MoveTextReading reading) {
    SCOPED_TRACE(std::string("fen '") + c.fen + "' text '" + c.text + "'");
    support::setUp(c.fen);
    const std::uint64_t keyBefore = searchKey(gameBoard);
    const bool legal = c.played[0] != '\0' && c.played[0] != '-';
    const Move expected = legal ? moveByText(c.played) : 0;
    if (legal) {
        ASSERT_NE(expected, 0) << "fixture move missing";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.text);
    Move move = 12345;
    int status = 0;
    const support::Output printed = support::captured([&] { status = lookupTextMove(buffer, move, reading); });
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, "");
    EXPECT_EQ(status, legal ? TextLegal : c.played[0] == '-' ? TextNotAMove : TextIllegal);
    EXPECT_EQ(move, expected);
    EXPECT_EQ(searchKey(gameBoard), keyBefore);
}

TEST_F(MoveTextTest, GrammarCases) {
    for (const TextCase& c : textCases) {
        expectReading(c, LenientReading);
        // The grammar alone, as asked while the board is in the middle of a search.
        EXPECT_EQ(isMoveText(c.text), c.played[0] == '-' ? 0 : 1) << c.text;
    }
}

TEST_F(MoveTextTest, ExactReading) {
    const TextCase cases[] = {
        {Start, "e2e4", "e2e4"},
        {Start, "e4", "e2e4"},
        {Start, "Nf3", "g1f3"},
        {Start, "Nf3+", "g1f3"},
        {Start, "Ng1f3", "g1f3"},
        {Start, "Nxf3", "g1f3"},
        {BackRank, "Qd8#", "d1d8"},
        {Promotion, "a7a8q", "a7a8q"},
        {Promotion, "a7a8Q", "a7a8q"},
        {Promotion, "a8=Q", "a7a8q"},
        {Promotion, "a8=N+", "a7a8n"},
        {PawnCaptures, "exd5", "e4d5"},
        {PawnCaptures, "cxd5", "c4d5"},
        {WhiteCastles, "O-O", "e1g1"},
        {WhiteCastles, "O-O-O+", "e1c1"},
        {BlackCastles, "O-O-O", "e8c8"},
        // Text after the move.
        {Start, "e2e4e5", ""},
        {Start, "e2e4 e5", ""},
        {Start, "d2d4 junk", ""},
        {Start, "e2e4+", ""},
        {Start, "Nf3 Nc6", ""},
        {Start, "Nf3x", "-"},  // not even the grammar takes it
        {WhiteCastles, "O-O-Ox", ""},
        {WhiteCastles, "O-O junk", ""},
        // Incomplete or fitting two moves.
        {TwoKnights, "Nd2", ""},
        {PawnCaptures, "xd5", ""},
        {PawnCaptures, "xe5", ""},
        {Promotion, "a7a8", ""},
        {Promotion, "a8", ""},
        {Promotion, "a8=", ""},
        {Promotion, "a8=K", ""},
        {Promotion, "a8=X", ""},
        // Castling only from the king's own square.
        {KingOnD1, "O-O-O", ""},
        {KingOnD1, "Kc1", "d1c1"},
        // Still no move at all.
        {Start, "hello", "-"},
        {Start, "", "-"},
    };
    for (const TextCase& c : cases) expectReading(c, ExactReading);
}

// Chess960: castling is O-O, O-O-O or the king taking the rook its right names (the expected moves
// are written that way here), in both readings; a king that castles one file or none is named no
// other way, and the king's plain step to the same square stays a plain step.
TEST_F(MoveTextTest, Chess960Castling) {
    const char* const Cramped = "1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1";  // the king stays on c1
    const char* const KingOnB1 = "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1";
    const char* const InnerRook = "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1";  // the right is the b1 rook's
    const TextCase cases[] = {
        {Cramped, "O-O-O", "c1b1"},
        {Cramped, "c1b1", "c1b1"},
        {Cramped, "O-O", ""},
        {Cramped, "c1c1", ""},
        {Cramped, "c1b1q", ""},
        {KingOnB1, "b1a1", "b1a1"},
        {KingOnB1, "b1h1", "b1h1"},
        {KingOnB1, "O-O", "b1h1"},
        {KingOnB1, "b1c1", "b1c1"},
        {KingOnB1, "Kc1", "b1c1"},
        {InnerRook, "e1b1", "e1b1"},
        {InnerRook, "e1a1", ""},
        {InnerRook, "O-O-O", "e1b1"},
        {WhiteCastles, "e1h1", "e1h1"},
        {WhiteCastles, "e1g1", "e1h1"},
        {WhiteCastles, "O-O-O", "e1a1"},
    };
    settings.chess960 = 1;
    for (const TextCase& c : cases) {
        expectReading(c, LenientReading);
        expectReading(c, ExactReading);
    }
    // What follows the move: the exact reading takes a check sign after letters only.
    const TextCase exact[] = {{Cramped, "O-O-O+", "c1b1"}, {Cramped, "O-O-O junk", ""}, {Cramped, "c1b1+", ""}};
    for (const TextCase& c : exact) expectReading(c, ExactReading);
    // Standard chess knows no king taking its rook.
    settings.chess960 = 0;
    expectReading({WhiteCastles, "e1h1", ""}, LenientReading);
}

TEST_F(MoveTextTest, CastlingTextIsRewrittenInPlace) {
    // From the start position castling is illegal; the rewritten text replaces the line end too.
    support::setUp("");
    char line[] = "O-O\n";
    Move move = 0;
    EXPECT_EQ(lookupTextMove(line, move), TextIllegal);
    EXPECT_STREQ(line, "Kg1");

    support::setUp("r3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    char longCastle[] = "O-O-O";
    EXPECT_EQ(lookupTextMove(longCastle, move), TextIllegal);
    EXPECT_STREQ(longCastle, "Kc1");
    support::setUp("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    char blackCastle[] = "O-O-O\n";
    EXPECT_EQ(lookupTextMove(blackCastle, move), TextLegal);
    EXPECT_STREQ(blackCastle, "Kc8");
}

TEST_F(MoveTextTest, RefusesEveryMoveInAnUnplayablePosition) {
    support::setUp("");
    game.positionPlayable = 0;
    char text[] = "e2e4\n";
    Move move = 0;
    EXPECT_EQ(lookupTextMove(text, move), TextIllegal);
    EXPECT_EQ(move, 0);
    char nonsense[] = "hello";
    EXPECT_EQ(lookupTextMove(nonsense, move), TextNotAMove);
}

Move makeWord(int from, int to, int promotion, int piece, int side, int captured) {
    return from | to << 6 | promotion << 12 | piece << 15 | side << 18 | captured << 19;
}

TEST(MoveTextOutTest, CoordinateText) {
    struct Case {
        Move move;
        const char* text;
    };
    const Case cases[] = {
        {makeWord(12, 28, 0, Pawn, White, 0), "e2e4"},
        {makeWord(4, 6, 0, King, White, 0), "e1g1"},
        {makeWord(60, 58, 0, King, Black, 0), "e8c8"},
        {makeWord(9, 0, Knight, Pawn, Black, Rook), "b2a1n"},
        {makeWord(52, 60, Queen, Pawn, White, 0), "e7e8q"},
        {makeWord(55, 63, Rook, Pawn, White, 0), "h7h8r"},
        {makeWord(48, 56, Bishop, Pawn, White, 0), "a7a8b"},
        {makeWord(36, 43, 0, Pawn, White, EnPassant), "e5d6"},
        {makeWord(63, 0, 0, Queen, Black, 0), "h8a1"},
    };
    for (const Case& c : cases) EXPECT_EQ(support::text(c.move), c.text);
}

TEST(MoveTextOutTest, LineTextEachMoveFollowedByABlank) {
    const Move line[3] = {makeWord(12, 28, 0, Pawn, White, 0), makeWord(52, 36, 0, Pawn, Black, 0),
                          makeWord(6, 21, 0, Knight, White, 0)};
    struct Case {
        int length;
        int size;
        const char* text;
    };
    // A buffer too small for the next move ends the text before it.
    const Case cases[] = {{0, 64, ""}, {1, 64, "e2e4 "}, {3, 64, "e2e4 e7e5 g1f3 "}, {3, 11, "e2e4 "}};
    for (const Case& c : cases) {
        char out[64];
        EXPECT_STREQ(lineText(line, c.length, CastleAsKingMove, out, c.size), c.text) << c.length << " " << c.size;
    }
}

}  // namespace
