// SPDX-License-Identifier: GPL-3.0-or-later
// Moves as text: finding the legal move a text names, and writing moves and lines as text.
#pragma once

#include "board/position.h"
#include "board/types.h"

enum TextMoveStatus : int {
    TextNotAMove = -1,  // the text does not fit the move grammar
    TextIllegal = 0,    // it fits, but names no legal move of the side to move
    TextLegal = 1,
};

// How a text is read. The lenient reading (the classic dialect, the book file) reads as far as it
// needs: text after the move is passed over, castling is a king move to g1, c1, g8 or c8 from
// wherever the king stands, and a promotion without its piece promotes to a bishop. The exact
// reading (the second xboard dialect) takes only a move written out whole (e2e4, e7e8q, Nbd2,
// exd5, e8=Q, O-O, with a check or mate sign after algebraic notation), castling only from the
// king's own square, and a promotion only with its piece. Neither takes a text that fits two
// pieces (Nd2 with two knights able to go there).
enum MoveTextReading : int { LenientReading = 0, ExactReading = 1 };

// Finds the legal move of the side to move that text names, in coordinate (e2e4, e7e8q) or
// algebraic notation (Nf3, exd5, e8=Q, O-O), and writes it into move (0 when none). Plays
// nothing. Castling written with the letter O is rewritten in the buffer as the king's move
// (Kg1, Kc8), which is the text a refusal then shows. In a position the engine refused to play
// from no move is legal. A text that fits the grammar but that the reading refuses is TextIllegal.
// In Chess960 (the settings' game, or a position set up with its castling) O-O and O-O-O name the
// castling of that wing and are left as they are, the king taking its own rook (e1h1) names a
// castling too, and a castling whose king moves one file or none is named in no other way.
int lookupTextMove(char* text, Move& move, MoveTextReading reading = LenientReading);

// 1 when text fits the move grammar (whatever the position), without changing it.
int isMoveText(const char* text);

// A move of the game's position as text: coordinates, castling in the given CastlingForm.
char* gameMoveText(Move move, int form, char out[6]);

// The moves of a line in coordinate notation, castling in the given form, each followed by one
// blank, into out (zero-terminated; size bytes at most). Returns out.
char* lineText(const Move* moves, int count, int form, char* out, int size);
