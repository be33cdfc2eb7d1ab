// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sameposition.h"

#include "board/tables.h"
#include "moves/attacks.h"
#include "moves/movegen.h"

// Generates the side's moves to see whether one captures en passant, and folds the target into the
// key only then, together with side and castling bits.
int usableEnPassant(const BoardState& board, int side) {
    const int target = board.stateFlags & EnPassantBits;
    if (target == 0) return 0;
    Move list[MaxMoves];
    int count = 0;
    generateMoves(board, checkersOf(board, side), side, list, count);
    for (int i = 0; i < count; ++i) {
        if (moveCaptured(list[i]) == EnPassant) return target;
    }
    return 0;
}

std::uint64_t samePositionKey(const BoardState& board, int side) {
    // After a double step no pawn can answer, flags equal those of the same board without a
    // target.
    const int flags = (board.stateFlags & CastlingBits) | usableEnPassant(board, side);
    return board.positionKey ^ zobristKeys[stateKeyIndex(side, flags)];
}
