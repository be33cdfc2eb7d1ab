// SPDX-License-Identifier: GPL-3.0-or-later
// Moves as text: finding the legal move a text names, and writing moves and lines as text.
#pragma once

#include "board/types.h"

enum TextMoveStatus : int {
    TextNotAMove = -1,  // the text does not fit the move grammar
    TextIllegal = 0,    // it fits, but names no legal move of the side to move
    TextLegal = 1,
};

// Finds the legal move of the side to move that text names, in coordinate (e2e4, e7e8q) or
// algebraic notation (Nf3, exd5, e8=Q, O-O), and writes it into move (0 when none). Plays
// nothing. Castling written with the letter O is rewritten in the buffer as the king's move
// (Kg1, Kc8), which is the text a refusal then shows. In a position the engine refused to play
// from no move is legal.
int lookupTextMove(char* text, Move& move);

// 1 when text fits the move grammar (whatever the position), without changing it.
int isMoveText(const char* text);

// The moves of a line in coordinate notation, each followed by one blank, into out (zero-
// terminated; size bytes at most). Returns out.
char* lineText(const Move* moves, int count, char* out, int size);
