/*
 * Checks how typed move texts are matched to generated moves, and how move words are printed back
 * as coordinate text. The grammar table feeds texts to playTextMove on a freshly set-up board and
 * compares the move taken with the one findMove looks up beforehand, since a played text changes
 * the board. Refused texts must return -1, leave the board alone and, when they fit the grammar,
 * be reported on standard error. The tests share the engine's global board, move stack and
 * variation table, so a position must be set up before a text is played. The printing tests build
 * move words by hand and need no board.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "protocol/driver.h"
#include "protocol/movetext.h"
#include "search/search.h"
#include "tests/protocol/game_helpers.h"

// Builds the ply-0 move list afresh for the side to move and compares texts exactly, so a
// promotion needs its letter: "a7a8q" can be found, "a7a8" cannot. The call overwrites
// moveStack[0] and moveCount[0].
Move findMove(const char* text) {
    const int side = board.sideToMove;
    generateMoves(attackersOf(board.kingSquare[side], side), side, 0);
    // Room for the longest text, such as "b2a1n", and its terminator.
    char out[6];
    for (int i = 0; i < moveCount[0]; ++i) {
        if (std::strcmp(moveText(moveStack[0][i], out), text) == 0) return moveStack[0][i];
    }
    return 0;
}

namespace {

constexpr const char* Start = "";
// The knights on b1 and f3 both reach d2 and differ in file and rank, so either kind of hint can
// tell them apart.
constexpr const char* TwoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
constexpr const char* PawnCaptures = "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1";
// The pawn on b2 and the bishop on d2 can both take on c3, so only the case of the first letter
// separates "bxc3" from "Bxc3".
constexpr const char* PawnOrBishop = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1";
constexpr const char* Promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
// The pawn can promote straight ahead on b1 or by taking the rook on a1.
constexpr const char* BlackPromotion = "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1";
constexpr const char* WhiteCastles = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
constexpr const char* BlackCastles = "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1";
constexpr const char* BackRank = "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1";

// played: the coordinate text of the move taken; "" when the text fits the grammar but names no
// legal move (reported on standard error); "-" when it is no move at all (nothing reported).
struct TextCase {
    const char* fen;
    const char* text;
    const char* played;
};

// Rows are independent, because the position is set up again for each one. The two kinds of
// refusal expect the same return value and differ only in the report.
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
    // Hints pick among pieces that reach the same square; without one the last listed wins.
    {TwoKnights, "Nbd2", "b1d2"},
    {TwoKnights, "N1d2", "b1d2"},
    {TwoKnights, "Nfd2", "f3d2"},
    {TwoKnights, "N3d2", "f3d2"},
    {TwoKnights, "Nd2", "f3d2"},
    {TwoKnights, "Nad2", ""},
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

// positionPlayable is a global that one test clears; setting it on both sides keeps that from
// reaching other tests.
class MoveTextTest : public testing::Test {
protected:
    void SetUp() override { positionPlayable = 1; }
    void TearDown() override { positionPlayable = 1; }
};

TEST_F(MoveTextTest, GrammarCases) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(std::string("fen '") + c.fen + "' text '" + c.text + "'");
        setPosition(c.fen[0] != '\0' ? c.fen : StartPositionFen);
        const std::uint64_t keyBefore = searchKey();
        const int sideBefore = board.sideToMove;
        // Looked up before the text is played, while the board still has the mover's position.
        const Move expected = c.played[0] != '\0' && c.played[0] != '-' ? findMove(c.played) : 0;
        // Without this check a mistyped coordinate text in the table would give 0 and be tested as
        // a refusal.
        if (c.played[0] != '\0' && c.played[0] != '-') {
            ASSERT_NE(expected, 0) << "fixture move missing";
        }

        // The text is copied because playTextMove takes a writable buffer and rewrites castling
        // texts in it.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        // A value that is neither 0 nor a likely move, so a refusal has to clear it to pass.
        Move move = 12345;
        testing::internal::CaptureStderr();
        // Swallows the result line that a game-ending move prints, as "Qd8#" does.
        testing::internal::CaptureStdout();
        const int result = playTextMove(buffer, sideBefore, move);
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();

        if (expected != 0) {
            // Not compared with 0, since a move that ends the game returns its result code: "Qd8#"
            // gives 6.
            EXPECT_GE(result, 0);
            EXPECT_EQ(move, expected);
            EXPECT_EQ(errors, "");
            EXPECT_EQ(board.sideToMove, sideBefore ^ 1);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(move, 0);
            EXPECT_EQ(searchKey(), keyBefore);
            EXPECT_EQ(board.sideToMove, sideBefore);
            // Built from the buffer after the call, because the report shows the text as
            // playTextMove left it.
            const std::string report = c.played[0] == '-' ? "" : std::string("Illegal move: ") + buffer + "\n";
            EXPECT_EQ(errors, report);
        }
    }
}

TEST_F(MoveTextTest, CastlingTextIsRewrittenInPlace) {
    // From the start position castling is illegal; the report shows the rewritten text, which
    // replaces the line end as well.
    setPosition(StartPositionFen);
    char line[] = "O-O\n";
    Move move = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(playTextMove(line, White, move), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal move: Kg1\n");
    EXPECT_STREQ(line, "Kg1");

    // White has a bare king and no castling rights, and c1 is two files from e1, so the rewritten
    // king move matches nothing.
    setPosition("r3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    char longCastle[] = "O-O-O";
    testing::internal::CaptureStderr();
    EXPECT_EQ(playTextMove(longCastle, White, move), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal move: Kc1\n");
}

TEST_F(MoveTextTest, ResultCodeOfTheGameMoveIsPassedOn) {
    const PlayedLine mate = playLine(BackRank, {"Qd8#"});
    EXPECT_EQ(mate.codes, std::vector<int>{6});
    EXPECT_EQ(mate.output, "1-0 {White mates}\n");
}

// The text would be legal for Black, but White is to move. The side passed in must agree with the
// board.
TEST_F(MoveTextTest, RefusesMovesForTheSideNotToMove) {
    setPosition(StartPositionFen);
    const std::uint64_t keyBefore = searchKey();
    char text[] = "e7e5";
    Move move = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(playTextMove(text, Black, move), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal move: e7e5\n");
    EXPECT_EQ(searchKey(), keyBefore);
}

TEST_F(MoveTextTest, RefusesEveryMoveInAnUnplayablePosition) {
    setPosition(StartPositionFen);
    positionPlayable = 0;
    char text[] = "e2e4\n";
    Move move = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(playTextMove(text, White, move), -1);
    // The first line end belongs to the text, which is reported as it came, and the second to the
    // report. A castling text loses its own when rewritten.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal move: e2e4\n\n");
    EXPECT_EQ(board.sideToMove, White);
}

// Packs a move word by hand: from in bits 0 to 5, to in bits 6 to 11, promotion in 12 to 14, piece
// in 15 to 17, side in bit 18 and captured from bit 19 up. Nothing is masked, so an argument too
// large for its field would spill into the next.
Move makeWord(int from, int to, int promotion, int piece, int side, int captured) {
    return from | to << 6 | promotion << 12 | piece << 15 | side << 18 | captured << 19;
}

TEST(PrintMoveTest, CoordinateText) {
    struct Case {
        Move move;
        const char* text;
    };
    // Squares count from a1 = 0 along the ranks to h8 = 63, so e2 is 4 + 8 * 1 = 12. Captures, en
    // passant included, leave no mark in the text, and castling shows as the king's two-file step.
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
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        printMove(c.move);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

TEST(PrintMoveTest, PrincipalVariationEachMoveFollowedByABlank) {
    const int savedLength = pvLength[0];
    pvTable[0][0] = makeWord(12, 28, 0, Pawn, White, 0);
    pvTable[0][1] = makeWord(52, 36, 0, Pawn, Black, 0);
    pvTable[0][2] = makeWord(6, 21, 0, Knight, White, 0);
    struct Case {
        int length;
        const char* text;
    };
    // The three moves stay in the table throughout, so the shorter lengths show that pvLength[0]
    // alone decides how many are printed.
    const Case cases[] = {{0, ""}, {1, "e2e4 "}, {3, "e2e4 e7e5 g1f3 "}};
    for (const Case& c : cases) {
        pvLength[0] = c.length;
        testing::internal::CaptureStdout();
        printPrincipalVariation();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
    pvLength[0] = savedLength;
}

}  // namespace
