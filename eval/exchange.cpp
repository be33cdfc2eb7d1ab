// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation: the material outcome of a move when both sides keep recapturing on
// its destination with their least valuable attacker, x-rays included. Kings never take part.
#include "eval/exchange.h"

#include "board/position.h"
#include "board/tables.h"
#include "moves/attacks.h"

namespace {

inline constexpr int captureOrder[5] = {Pawn, Knight, Bishop, Rook, Queen};

// Every square except the target itself can hold an attacker, so the list never overflows even
// in a composed position.
inline constexpr int MaxSwaps = 64;

}  // namespace

int staticExchange(const BoardState& board, Move move) {
    const Square from = moveFrom(move);
    const Square t = moveTo(move);
    const int mover = movePiece(move);
    const int s = moveSide(move);

    // Local copies of the side boards carry the removals, so the position itself is never edited.
    Bitboard sides[2] = {board.sideBoards[White], board.sideBoards[Black]};
    Bitboard occ = sides[White] | sides[Black];

    const Bitboard pawns = board.kindBoards[Pawn];
    Bitboard attackers =
        ((pawnCaptures[Black][t] & sides[White] & pawns) | (pawnCaptures[White][t] & sides[Black] & pawns) |
         (knightSteps[t] & board.kindBoards[Knight]) | diagonalSlidersTo(board, t, occ) |
         orthogonalSlidersTo(board, t, occ)) &
        occ;

    int gain[MaxSwaps];
    gain[0] = pieceValue[moveCaptured(move)];
    int onSquare = pieceValue[mover];
    int n = 1;

    sides[s] ^= squareBit[from];
    occ = sides[White] | sides[Black];
    if (mover != Knight && mover != King) {
        const int line = sharedLine(from, t);
        attackers |= line == Diagonal || line == AntiDiagonal ? diagonalSlidersTo(board, t, occ)
                                                              : orthogonalSlidersTo(board, t, occ);
    }
    attackers &= occ;

    int r = s ^ 1;
    while (attackers != 0) {
        Bitboard candidates = 0;
        int kind = NoPiece;
        for (const int k : captureOrder) {
            candidates = attackers & sides[r] & board.kindBoards[k];
            if (candidates != 0) {
                kind = k;
                break;
            }
        }
        if (kind == NoPiece) break;

        sides[r] ^= squareBit[lowestSquare(candidates)];
        occ = sides[White] | sides[Black];
        if (kind == Pawn || kind == Bishop || kind == Queen) attackers |= diagonalSlidersTo(board, t, occ);
        if (kind == Rook || kind == Queen) attackers |= orthogonalSlidersTo(board, t, occ);

        gain[n] = onSquare - gain[n - 1];
        onSquare = pieceValue[kind];
        ++n;
        r ^= 1;
        attackers &= occ;
    }

    // Either side may stop capturing, so each gain is capped by what the reply would leave.
    for (int i = n - 1; i > 0; --i) {
        if (gain[i] > -gain[i - 1]) gain[i - 1] = -gain[i];
    }
    return gain[0];
}
