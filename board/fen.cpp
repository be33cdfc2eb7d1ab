// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/fen.h"

#include <cstdio>

#include "board/position.h"

namespace {

bool holds(const BoardState& board, int side, int kind, Square sq) {
    return (board.kindBoards[kind] & board.sideBoards[side] & squareBit[sq]) != 0;
}

// Castling rights need king and rook on their home squares, or castling would move pieces that
// are not there.
int supportedCastling(const BoardState& board, int flags) {
    if (!holds(board, White, King, 4) || !holds(board, White, Rook, 7)) flags &= ~WhiteKingSide;
    if (!holds(board, White, King, 4) || !holds(board, White, Rook, 0)) flags &= ~WhiteQueenSide;
    if (!holds(board, Black, King, 60) || !holds(board, Black, Rook, 63)) flags &= ~BlackKingSide;
    if (!holds(board, Black, King, 60) || !holds(board, Black, Rook, 56)) flags &= ~BlackQueenSide;
    return flags;
}

// A target can only stand where the opponent's pawn has just passed over it: on the right rank,
// empty, with the square it came from empty and the pawn right beyond it.
bool enPassantShapeFits(const BoardState& board, Square target, int sideToMove) {
    const int pusher = sideToMove ^ 1;
    const Square landed = sideToMove == White ? target - 8 : target + 8;
    const Square start = sideToMove == White ? target + 8 : target - 8;
    const int targetRank = sideToMove == White ? 5 : 2;
    const Bitboard occ = occupancy(board);
    return rankOf(target) == targetRank && holds(board, pusher, Pawn, landed) && (occ & squareBit[target]) == 0 &&
           (occ & squareBit[start]) == 0;
}

}  // namespace

void readFen(BoardState& board, const char* text) {
    for (Bitboard& b : board.kindBoards) b = 0;
    board.sideBoards[White] = board.sideBoards[Black] = 0;
    board.positionKey = 0;
    board.materialBalance = 0;

    char placement[128] = "";
    char sideChar = 'w';  // a missing side field means White to move
    char castling[16] = "";
    char enPassant[16] = "";
    int halfmoves = 0;
    int fullmoves = 1;
    std::sscanf(text, "%127s %c %15s %15s %9d %9d", placement, &sideChar, castling, enPassant, &halfmoves, &fullmoves);

    int rank = 7;
    int file = 0;
    int side = White;
    for (const char* c = placement; *c != '\0'; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (*c >= '1' && *c <= '8') {
            file += *c - '0';
            continue;
        }
        const int kind = lookupPieceLetter(*c, side);
        if (rank >= 0 && file <= 7) {  // squares beyond the board are dropped
            const Square sq = rank * 8 + file;
            if (kind == King) {
                board.kingSquare[side] = sq;
            } else {
                board.materialBalance += side == White ? pieceValue[kind] : -pieceValue[kind];
            }
            board.positionKey ^= zobristKeys[pieceKeyIndex(side, kind, sq)];
            board.kindBoards[kind] |= squareBit[sq];
            board.sideBoards[side] |= squareBit[sq];
        }
        ++file;
    }

    board.sideToMove = sideChar == 'b' ? Black : White;

    int flags = 0;
    for (const char* c = castling; *c != '\0'; ++c) {
        if (*c == 'K') flags |= WhiteKingSide;
        if (*c == 'k') flags |= BlackKingSide;
        if (*c == 'Q') flags |= WhiteQueenSide;
        if (*c == 'q') flags |= BlackQueenSide;
    }
    flags = supportedCastling(board, flags);
    if (enPassant[0] >= 'a' && enPassant[0] <= 'h' && enPassant[1] >= '1' && enPassant[1] <= '8') {
        const Square target = (enPassant[0] - 'a') + 8 * (enPassant[1] - '1');
        if (enPassantShapeFits(board, target, board.sideToMove)) flags |= target;
    }
    board.stateFlags = flags;

    // Counters that fit the packed ply clock: the history holds 2048 plies.
    if (halfmoves < 0) halfmoves = 0;
    if (halfmoves > 255) halfmoves = 255;
    if (fullmoves < 1) fullmoves = 1;
    if (fullmoves > 1024) fullmoves = 1024;
    board.plyClock = halfmoves * FiftyClockUnit + 2 * (fullmoves - 1) + (board.sideToMove == Black ? 1 : 0);
}
