#include "moves/attacks.h"

Bitboard pinnedPieces(Square sq, int pinnerSide) {
    const int pinned = pinnerSide ^ 1;
    const Bitboard occ = occupancy();
    Bitboard result = 0;
    // A line with no pinner on it anywhere cannot hold a pin: skip its lookups. Most lines have none.
    const Bitboard straight = rooksAndQueens() & board.sideBoards[pinnerSide];
    Bitboard candidates = 0;
    if (straight & lineAttack(Rank, sq, 0)) candidates |= lineXray(Rank, sq, occ);
    if (straight & lineAttack(File, sq, 0)) candidates |= lineXray(File, sq, occ);
    candidates &= straight;
    if (candidates != 0) {
        const Bitboard near = lineAttack(Rank, sq, occ) | lineAttack(File, sq, occ);
        while (candidates != 0) {
            const Square t = popLowestSquare(candidates);
            result |= (lineAttack(File, t, occ) | lineAttack(Rank, t, occ)) & board.sideBoards[pinned] & near & occ;
        }
    }
    const Bitboard diagonal = bishopsAndQueens() & board.sideBoards[pinnerSide];
    candidates = 0;
    if (diagonal & lineAttack(Diagonal, sq, 0)) candidates |= lineXray(Diagonal, sq, occ);
    if (diagonal & lineAttack(AntiDiagonal, sq, 0)) candidates |= lineXray(AntiDiagonal, sq, occ);
    candidates &= diagonal;
    if (candidates != 0) {
        const Bitboard near = lineAttack(Diagonal, sq, occ) | lineAttack(AntiDiagonal, sq, occ);
        while (candidates != 0) {
            const Square t = popLowestSquare(candidates);
            result |= (lineAttack(AntiDiagonal, t, occ) | lineAttack(Diagonal, t, occ)) & near &
                      board.sideBoards[pinned] & occ;
        }
    }
    return result;
}

int sharedLine(Square a, Square b) {
    if (rankOf(a) == rankOf(b)) return Rank;
    if (fileOf(a) == fileOf(b)) return File;
    if (fileOf(b) - fileOf(a) == rankOf(b) - rankOf(a)) return Diagonal;
    return AntiDiagonal;
}
