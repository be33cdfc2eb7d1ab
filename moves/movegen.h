// SPDX-License-Identifier: GPL-3.0-or-later
// Legal move generation: all moves, the tactical moves, and the evasions of a check.
#pragma once

#include "board/types.h"

inline constexpr int MaxPly = 64;
inline constexpr int MaxMoves = 256;

extern Move moveStack[MaxPly][MaxMoves];
extern int moveCount[MaxPly];

int pieceKindAt(Square sq);
void addMoves(Move base, Bitboard targets, Move* list, int& count);
void addCapturesAndQuiets(Move base, Bitboard captures, Bitboard quiets, Move* list, int& count);
void addPromotions(Square from, int side, Bitboard captures, Bitboard pushes, Move* list, int& count);

// Both return 0 when not in check, else the evasion generator's result (1, or the number of
// checkers in a double check). The list lands in moveStack[ply], its length in moveCount[ply].
int generateMoves(Bitboard checkers, int side, int ply);
int generateCaptures(Bitboard checkers, int side, int ply);
// The length of the list generateMoves would write, counted without writing it; with the
// processor's population count instruction where the processor has one.
int countMoves(Bitboard checkers, int side);
// The same count in portable arithmetic, as processors without the instruction get it.
int countMovesPortably(Bitboard checkers, int side);
int generateEvasions(Bitboard checkers, Bitboard notPinned, int side, Square k, Move* list, int& count);
