// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/setup.h"

#include "board/fen.h"
#include "board/position.h"
#include "moves/attacks.h"

namespace {

constexpr Bitboard Rank1 = 0xFFULL;
constexpr Bitboard Rank8 = 0xFFULL << 56;

// With the pawn of the last double step back on its start square, the side to move must not have
// been in check: the opponent's double step would then have been played while in check.
bool playedOutOfCheck(BoardState& board, Square target) {
    const int side = board.sideToMove;
    const int pusher = side ^ 1;
    const Square landed = side == White ? target - 8 : target + 8;
    const Square start = side == White ? target + 8 : target - 8;
    const Bitboard step = squareBit[landed] | squareBit[start];
    board.sideBoards[pusher] ^= step;
    board.kindBoards[Pawn] ^= step;
    const bool checkedBefore = isAttacked(board, board.kingSquare[side], side) != 0;
    board.sideBoards[pusher] ^= step;
    board.kindBoards[Pawn] ^= step;
    return !checkedBefore;
}

}  // namespace

void setPosition(BoardState& board, const char* text, int rules) {
    readFen(board, text, rules);
    const Square target = board.stateFlags & EnPassantBits;
    if (target != 0 && !playedOutOfCheck(board, target)) board.stateFlags &= ~EnPassantBits;

    const int ply = plyIndexOf(board.plyClock);
    for (int i = 0; i < ply; ++i) board.keyHistory[i] = 0;
    // The set-up position itself counts for repetitions.
    board.keyHistory[ply] = searchKey(board);
}

int positionIsPlayable(const BoardState& board) {
    const Bitboard kings = board.kindBoards[King];
    if (board.kindBoards[NoPiece] != 0 || board.kindBoards[EnPassant] != 0) return 0;
    for (int side = White; side <= Black; ++side) {
        const Bitboard own = board.sideBoards[side];
        if (popCount(kings & own) != 1 || lowestSquare(kings & own) != board.kingSquare[side]) return 0;
        // Material a game can reach, which also keeps move lists within their bounds.
        const int pawns = popCount(board.kindBoards[Pawn] & own);
        const auto extra = [&](int kind, int usual) {
            const int n = popCount(board.kindBoards[kind] & own);
            return n > usual ? n - usual : 0;
        };
        const int promoted = extra(Queen, 1) + extra(Rook, 2) + extra(Bishop, 2) + extra(Knight, 2);
        if (pawns > 8 || pawns + promoted > 8 || popCount(own) > 16) return 0;
    }
    if ((board.kindBoards[Pawn] & (Rank1 | Rank8)) != 0) return 0;
    const int other = board.sideToMove ^ 1;
    if (isAttacked(board, board.kingSquare[other], other)) return 0;
    return 1;
}
