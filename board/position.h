// SPDX-License-Identifier: GPL-3.0-or-later
// The position record: a game's position, and each search's own copy of it, which the search
// changes in place as it makes and takes back moves.
#pragma once

#include "board/tables.h"
#include "board/types.h"

// The rook each castling right belongs to. In standard chess the king starts on e1 or e8 and the
// rooks in the corners; in Chess960 (any start) king and rooks may stand on other squares of the
// first rank, and a right names its rook.
struct CastlingStart {
    int rookSquare[4];  // by castlingRightIndex; the corner where a side has no such right
    int keepMask[64];   // the stateFlags bits kept when a piece leaves or lands on the square
    int anyStart;       // 1 when a right's king or rook stands off the standard squares
    // 1 when the text read as standard chess named rights that only Chess960 gives: a king off
    // e1 or e8, a rook off the corner, or a rook's file letter. Those rights were dropped.
    int needsChess960;
};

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
    // Where the castling rooks start. It stays the same for a whole game, so it sits after what a
    // search copies back after each move.
    CastlingStart castling;
};

inline Bitboard occupancy(const BoardState& board) { return board.sideBoards[White] | board.sideBoards[Black]; }

// Placement, side to move, castling rights and en-passant target in one key.
inline std::uint64_t searchKeyFor(const BoardState& board, int side) {
    return board.positionKey ^ zobristKeys[stateKeyIndex(side, board.stateFlags)];
}
inline std::uint64_t searchKey(const BoardState& board) { return searchKeyFor(board, board.sideToMove); }

// How castling is written: as the king's move (e1g1, and g1g1 for a king that stays), as the king
// taking its own rook (e1h1, UCI's form in Chess960), or in letters (O-O, O-O-O).
enum CastlingForm : int { CastleAsKingMove = 0, CastleAsKingTakesRook = 1, CastleInLetters = 2 };

// The move as text, castling in the given form for the rooks of this board's game.
inline char* moveTextOn(const BoardState& board, Move m, int form, char out[6]) {
    moveText(m, out);
    if (form == CastleAsKingMove || !isCastling(m)) return out;
    const int kingSide = castlesKingSide(m);
    if (form == CastleInLetters) {
        const char* letters = kingSide ? "O-O" : "O-O-O";
        int i = 0;
        for (; letters[i] != '\0'; ++i) out[i] = letters[i];
        out[i] = '\0';
        return out;
    }
    const Square rook = board.castling.rookSquare[castlingRightIndex(moveSide(m), kingSide)];
    out[2] = static_cast<char>('a' + fileOf(rook));
    out[3] = static_cast<char>('1' + rankOf(rook));
    return out;
}
