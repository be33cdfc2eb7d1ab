// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/attacks.h"

namespace {

// The squares whose index lies strictly between those of a and b: along a line, those between them.
inline Bitboard betweenByIndex(Square a, Square b) {
    const Square low = a < b ? a : b;
    const Square high = a < b ? b : a;
    return (squareBit[high] - 1) & ~((squareBit[low] << 1) - 1);
}

// The pieces of pinnable pinned against sq along one line by the pinners on it: a first blocker
// from sq with a pinner right behind it. Most lines hold no pinner at all and need no lookup.
inline Bitboard pinnedAlong(int dir, Square sq, Bitboard occ, Bitboard pinners, Bitboard pinnable) {
    if ((pinners & lineThrough(dir, sq)) == 0) return 0;
    Bitboard behind = lineXray(dir, sq, occ) & pinners;
    if (behind == 0) return 0;
    const Bitboard near = lineAttack(dir, sq, occ) & pinnable;
    Bitboard result = 0;
    while (behind != 0) result |= near & betweenByIndex(sq, popLowestSquare(behind));
    return result;
}

}  // namespace

Bitboard pinnedPieces(const BoardState& board, Square sq, int pinnerSide) {
    const Bitboard occ = occupancy(board);
    const Bitboard pinnable = board.sideBoards[pinnerSide ^ 1];
    const Bitboard straight = rooksAndQueens(board) & board.sideBoards[pinnerSide];
    const Bitboard diagonal = bishopsAndQueens(board) & board.sideBoards[pinnerSide];
    return pinnedAlong(Rank, sq, occ, straight, pinnable) | pinnedAlong(File, sq, occ, straight, pinnable) |
           pinnedAlong(Diagonal, sq, occ, diagonal, pinnable) | pinnedAlong(AntiDiagonal, sq, occ, diagonal, pinnable);
}

int sharedLine(Square a, Square b) {
    if (rankOf(a) == rankOf(b)) return Rank;
    if (fileOf(a) == fileOf(b)) return File;
    if (fileOf(b) - fileOf(a) == rankOf(b) - rankOf(a)) return Diagonal;
    return AntiDiagonal;
}
