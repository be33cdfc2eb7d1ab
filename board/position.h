// SPDX-License-Identifier: GPL-3.0-or-later
// The position record: a game's position, and each search's own copy of it, which the search
// changes in place as it makes and takes back moves.
#pragma once

#include "board/tables.h"
#include "board/types.h"

struct BoardState {
    Bitboard kindBoards[8];  // indexed by PieceKind, either side; 0 and 4 stay empty
    Bitboard sideBoards[2];
    int kingSquare[2];
    int sideToMove;
    int stateFlags;
    int plyClock;
    std::uint64_t positionKey;  // XOR of the piece keys of every piece on the board
    int materialBalance;        // White's material minus Black's, kings count 0
    std::uint64_t keyHistory[KeyHistorySize];  // searchKey of the position at each ply
};

inline Bitboard occupancy(const BoardState& board) { return board.sideBoards[White] | board.sideBoards[Black]; }

// Placement, side to move, castling rights and en-passant target in one key.
inline std::uint64_t searchKeyFor(const BoardState& board, int side) {
    return board.positionKey ^ zobristKeys[stateKeyIndex(side, board.stateFlags)];
}
inline std::uint64_t searchKey(const BoardState& board) { return searchKeyFor(board, board.sideToMove); }
