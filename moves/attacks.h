// Read-only geometric queries on the current position.
#pragma once

#include <bit>

#include "board/position.h"
#include "board/tables.h"

// The lowest square of a non-empty set. The processor's bit scan answers exactly what the
// 16-bit lowBitIndex lanes answer, and faster.
inline Square lowestSquare(Bitboard b) { return std::countr_zero(b); }

// Takes the lowest square out of the set and returns it (clearing the lowest bit needs no table).
inline Square popLowestSquare(Bitboard& b) {
    const Square s = lowestSquare(b);
    b &= b - 1;
    return s;
}

inline Bitboard lineAttack(int dir, Square s, Bitboard occ) {
    return lineAttacks[dir][s][occupancyIndex(dir, occ, s)];
}
inline Bitboard lineXray(int dir, Square s, Bitboard occ) {
    return lineXrays[dir][s][occupancyIndex(dir, occ, s)];
}
inline Bitboard rookAttacks(Square s, Bitboard occ) { return lineAttack(Rank, s, occ) | lineAttack(File, s, occ); }
inline Bitboard bishopAttacks(Square s, Bitboard occ) {
    return lineAttack(Diagonal, s, occ) | lineAttack(AntiDiagonal, s, occ);
}

// 1 when a piece of side's opponent attacks sq.
int isAttacked(Square sq, int side);
// The opponent's pawns, knights and sliders (never the king) attacking sq.
Bitboard attackersOf(Square sq, int side);
// Pieces of pinnerSide's opponent pinned against sq by sliders of pinnerSide.
Bitboard pinnedPieces(Square sq, int pinnerSide);
// The line two distinct squares share; the caller guarantees there is one.
int sharedLine(Square a, Square b);

// The check set of side in the current position.
inline Bitboard checkersOf(int side) { return attackersOf(board.kingSquare[side], side); }
