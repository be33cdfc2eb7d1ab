// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/types.h"

namespace {

// Packs each case by hand and reads it back through the accessors, which ties them to fixed bit
// positions; the text is both failure label and expected moveText output.
TEST(Encodings, MoveWordFields) {
    struct Case {
        int from, to, promotion, piece, side, captured;
        const char* text;
    };
    const std::vector<Case> cases = {
        {12, 28, 0, Pawn, White, NoPiece, "e2e4"},
        {52, 61, Knight, Pawn, White, Bishop, "e7f8n"},
        {9, 0, Queen, Pawn, Black, Rook, "b2a1q"},
        {60, 58, 0, King, Black, NoPiece, "e8c8"},
        {36, 43, 0, Pawn, White, EnPassant, "e5d6"},
        {63, 0, 0, Queen, Black, Queen, "h8a1"},
    };
    for (const Case& c : cases) {
        // Squares take six bits each, side one, the other fields three. For e2e4 the squares alone
        // give 12 + (28 << 6) = 1804.
        const Move m = c.from | c.to << 6 | c.promotion << 12 | c.piece << 15 | c.side << 18 | c.captured << 19;
        EXPECT_EQ(m & ~0x3FFFFF, 0) << c.text;
        EXPECT_EQ(moveFrom(m), c.from) << c.text;
        EXPECT_EQ(moveTo(m), c.to) << c.text;
        EXPECT_EQ(movePromotion(m), c.promotion) << c.text;
        EXPECT_EQ(movePiece(m), c.piece) << c.text;
        EXPECT_EQ(moveSide(m), c.side) << c.text;
        EXPECT_EQ(moveCaptured(m), c.captured) << c.text;
        // Four coordinate characters, an optional promotion letter and the terminator.
        char text[6];
        EXPECT_EQ(std::string(moveText(m, text)), c.text);
    }
}

// Piece indices end at 1023; bit 10 lifts state indices clear of them, and bit 11 keeps Black's
// state range apart from White's.
TEST(Encodings, KeyIndexLayout) {
    EXPECT_EQ(pieceKeyIndex(White, NoPiece, 0), 0);
    EXPECT_EQ(pieceKeyIndex(Black, Queen, 63), 1023);
    EXPECT_EQ(pieceKeyIndex(White, King, 4), 4 | 3 << 6);
    EXPECT_EQ(stateKeyIndex(White, 0), 0x400);
    EXPECT_EQ(stateKeyIndex(White, 0x3FF), 0x7FF);
    EXPECT_EQ(stateKeyIndex(Black, 0), 0xC00);
    EXPECT_EQ(stateKeyIndex(Black, 0x3FF), 0xFFF);
}

}  // namespace
