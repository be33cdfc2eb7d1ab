// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only geometric queries on the current position.
#pragma once

#include <bit>

#include "board/position.h"
#include "board/tables.h"

// The lowest square of a non-empty set, by the processor's bit scan.
inline Square lowestSquare(Bitboard b) { return std::countr_zero(b); }

// Takes the lowest square out of the set and returns it (clearing the lowest bit needs no table).
inline Square popLowestSquare(Bitboard& b) {
    const Square s = lowestSquare(b);
    b &= b - 1;
    return s;
}

// Every square of the line through s in the given direction.
inline Bitboard lineThrough(int dir, Square s) {
    switch (dir) {
        case Rank: return Bitboard{0xFF} << (8 * rankOf(s));
        case File: return FileA << fileOf(s);
        case Diagonal: return diagonalMask[s];
        default: return antiDiagonalMask[s];
    }
}

#if !defined(KESTROVE_INDEX32)
// What one pattern set gives along one line through s.
inline Bitboard linePattern(const LinePatterns& patterns, int dir, Square s, Bitboard occ) {
    switch (dir) {
        case Rank: return patterns.rankSpread[fileOf(s)][IndexRules64::rank(occ, s) >> 1] & lineThrough(Rank, s);
        case File: return patterns.aFile[rankOf(s)][IndexRules64::file(occ, s) >> 1] << fileOf(s);
        case Diagonal: return patterns.rankSpread[fileOf(s)][IndexRules64::diagonal(occ, s) >> 1] & lineThrough(Diagonal, s);
        default:
            return patterns.rankSpread[fileOf(s)][IndexRules64::antiDiagonal(occ, s) >> 1] & lineThrough(AntiDiagonal, s);
    }
}
#endif

// Pawns by whole sets: the set moved one rank toward side's last rank, and the squares its pawns
// capture on toward the a-file and toward the h-file (one square per pawn in each set).
inline Bitboard pawnsForward(int side, Bitboard pawns) { return side == White ? pawns << 8 : pawns >> 8; }
inline Bitboard pawnCapturesTowardA(int side, Bitboard pawns) { return pawnsForward(side, pawns & ~FileA) >> 1; }
inline Bitboard pawnCapturesTowardH(int side, Bitboard pawns) { return pawnsForward(side, pawns & ~FileH) << 1; }

// Attacks and second blockers along one line through s. The 32-bit rules read the line tables;
// the 64-bit rules read the compact patterns with the same index bits.
inline Bitboard lineAttack(int dir, Square s, Bitboard occ) {
#if defined(KESTROVE_INDEX32)
    return lineAttacks[dir][s][occupancyIndex(dir, occ, s)];
#else
    return linePattern(attackPatterns, dir, s, occ);
#endif
}
inline Bitboard lineXray(int dir, Square s, Bitboard occ) {
#if defined(KESTROVE_INDEX32)
    return lineXrays[dir][s][occupancyIndex(dir, occ, s)];
#else
    return linePattern(xrayPatterns, dir, s, occ);
#endif
}
// What the sliders among the given ones see of s along one line, with no lookup for a line that
// holds none of them (most lines).
inline Bitboard slidersAlong(int dir, Square s, Bitboard occ, Bitboard sliders) {
    return (sliders & lineThrough(dir, s)) != 0 ? lineAttack(dir, s, occ) & sliders : 0;
}

inline Bitboard rookAttacks(Square s, Bitboard occ) { return lineAttack(Rank, s, occ) | lineAttack(File, s, occ); }
inline Bitboard bishopAttacks(Square s, Bitboard occ) {
    return lineAttack(Diagonal, s, occ) | lineAttack(AntiDiagonal, s, occ);
}

// The pieces of either side that move along ranks and files, and along diagonals.
inline Bitboard rooksAndQueens(const BoardState& board) { return board.kindBoards[Rook] | board.kindBoards[Queen]; }
inline Bitboard bishopsAndQueens(const BoardState& board) { return board.kindBoards[Bishop] | board.kindBoards[Queen]; }

// Sliders of either side that reach sq through the given occupancy.
inline Bitboard orthogonalSlidersTo(const BoardState& board, Square sq, Bitboard occ) {
    const Bitboard sliders = rooksAndQueens(board);
    return slidersAlong(Rank, sq, occ, sliders) | slidersAlong(File, sq, occ, sliders);
}
inline Bitboard diagonalSlidersTo(const BoardState& board, Square sq, Bitboard occ) {
    const Bitboard sliders = bishopsAndQueens(board);
    return slidersAlong(Diagonal, sq, occ, sliders) | slidersAlong(AntiDiagonal, sq, occ, sliders);
}

// 1 when a piece of side's opponent attacks sq, the sliders seen through the given occupancy
// (a king that steps off a line takes itself out of it this way).
inline int isAttackedThrough(const BoardState& board, Square sq, int side, Bitboard occ) {
    const Bitboard enemy = board.sideBoards[side ^ 1];
    if (pawnCaptures[side][sq] & enemy & board.kindBoards[Pawn]) return 1;
    if (knightSteps[sq] & enemy & board.kindBoards[Knight]) return 1;
    if (kingSteps[sq] & enemy & board.kindBoards[King]) return 1;
    const Bitboard straight = rooksAndQueens(board) & enemy;
    if ((slidersAlong(Rank, sq, occ, straight) | slidersAlong(File, sq, occ, straight)) != 0) return 1;
    const Bitboard diagonal = bishopsAndQueens(board) & enemy;
    return (slidersAlong(Diagonal, sq, occ, diagonal) | slidersAlong(AntiDiagonal, sq, occ, diagonal)) != 0 ? 1 : 0;
}

// 1 when a piece of side's opponent attacks sq.
inline int isAttacked(const BoardState& board, Square sq, int side) {
    return isAttackedThrough(board, sq, side, occupancy(board));
}
// Which of the given pieces of side's opponent attack sq through occ: pawns, knights, and sliders
// along the diagonals and along the rank and file.
inline Bitboard attackersAmong(Square sq, int side, Bitboard occ, Bitboard pawns, Bitboard knights, Bitboard diagonal,
                               Bitboard straight) {
    return (pawnCaptures[side][sq] & pawns) | (knightSteps[sq] & knights) | slidersAlong(Diagonal, sq, occ, diagonal) |
           slidersAlong(AntiDiagonal, sq, occ, diagonal) | slidersAlong(Rank, sq, occ, straight) |
           slidersAlong(File, sq, occ, straight);
}
// The opponent's pawns, knights and sliders (never the king) attacking sq.
inline Bitboard attackersOf(const BoardState& board, Square sq, int side) {
    const Bitboard enemy = board.sideBoards[side ^ 1];
    return attackersAmong(sq, side, occupancy(board), board.kindBoards[Pawn] & enemy, board.kindBoards[Knight] & enemy,
                          bishopsAndQueens(board) & enemy, rooksAndQueens(board) & enemy);
}
// 1 for a move that neither castles, captures en passant nor promotes: one piece goes from one
// square to another, perhaps taking what stood there.
inline int plainMove(Move move) {
    if (movePromotion(move) != 0 || moveCaptured(move) == EnPassant) return 0;
    return movePiece(move) != King || ((moveFrom(move) ^ moveTo(move)) & 3) != 2;
}

// The checkers the opponent's king would face after side's plain move, without making it: what
// attackersOf would give for that king once the move is made.
inline Bitboard checkersAfter(const BoardState& board, Move move, int side) {
    const int other = side ^ 1;
    const Square k = board.kingSquare[other];
    const int kind = movePiece(move);
    const Bitboard toBit = squareBit[moveTo(move)];
    const Bitboard own = board.sideBoards[side] & ~squareBit[moveFrom(move)];
    const Bitboard occ = own | board.sideBoards[other] | toBit;
    Bitboard diagonal = bishopsAndQueens(board) & own;
    Bitboard straight = rooksAndQueens(board) & own;
    Bitboard pawns = board.kindBoards[Pawn] & own;
    Bitboard knights = board.kindBoards[Knight] & own;
    if (kind == Bishop || kind == Queen) diagonal |= toBit;
    if (kind == Rook || kind == Queen) straight |= toBit;
    if (kind == Pawn) pawns |= toBit;
    if (kind == Knight) knights |= toBit;
    return attackersAmong(k, other, occ, pawns, knights, diagonal, straight);
}

// Pieces of pinnerSide's opponent pinned against sq by sliders of pinnerSide.
Bitboard pinnedPieces(const BoardState& board, Square sq, int pinnerSide);
// The line two distinct squares share; the caller guarantees there is one.
int sharedLine(Square a, Square b);

// The check set of side in the current position.
inline Bitboard checkersOf(const BoardState& board, int side) {
    return attackersOf(board, board.kingSquare[side], side);
}
