// SPDX-License-Identifier: GPL-3.0-or-later
// Applying a move incrementally. Making the same move a second time takes it back, except for
// stateFlags, plyClock and materialBalance, which the caller saves and restores.
#pragma once

#include <cstddef>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "board/types.h"

namespace makemove_detail {

// The en-passant target of a two-step pawn advance: the origin with the rank moved by one.
inline constexpr int PassedRankFlip = 0x18;
inline constexpr int RankBits = 0x38;
inline constexpr int FileBits = 7;
// Both castling rights of White, shifted left by one for Black's.
inline constexpr int WhiteCastlingRights = WhiteKingSide | WhiteQueenSide;

inline std::uint64_t pieceKey(int side, int kind, Square sq) { return zobristKeys[pieceKeyIndex(side, kind, sq)]; }

inline void togglePiece(BoardState& board, int side, int kind, Square sq) {
    board.kindBoards[kind] ^= squareBit[sq];
    board.sideBoards[side] ^= squareBit[sq];
    board.positionKey ^= pieceKey(side, kind, sq);
}

// The rook's move of a castling from e1 or e8 with the rook in its corner, given the king's target
// square.
inline void castleRook(BoardState& board, int side, Square kingTo) {
    Square rookFrom = A8;
    Square rookTo = D8;
    if (kingTo == G1) {
        rookFrom = H1;
        rookTo = F1;
    } else if (kingTo == C1) {
        rookFrom = A1;
        rookTo = D1;
    } else if (kingTo == G8) {
        rookFrom = H8;
        rookTo = F8;
    }
    const Bitboard rookBits = squareBit[rookFrom] ^ squareBit[rookTo];
    board.sideBoards[side] ^= rookBits;
    board.kindBoards[Rook] ^= rookBits;
    board.positionKey ^= pieceKey(side, Rook, rookFrom) ^ pieceKey(side, Rook, rookTo);
}

// Where the rook of any other castling starts and lands: the right's own rook, to f1, d1, f8 or d8.
struct CastlingRookMove {
    Square from;
    Square to;
};
inline CastlingRookMove castlingRookMove(const BoardState& board, int side, Move move) {
    const int kingSide = castlesKingSide(move);
    return CastlingRookMove{board.castling.rookSquare[castlingRightIndex(side, kingSide)],
                            castlingRookTarget(side, kingSide)};
}

// The rook's move of such a castling. The king's own move, already made, may have left it where it
// was, and the rook may land where the king stood or start where it lands: every change is a toggle.
inline void castleRookAnyStart(BoardState& board, int side, Move move) {
    const CastlingRookMove rook = castlingRookMove(board, side, move);
    const Bitboard rookBits = squareBit[rook.from] ^ squareBit[rook.to];
    board.sideBoards[side] ^= rookBits;
    board.kindBoards[Rook] ^= rookBits;
    board.positionKey ^= pieceKey(side, Rook, rook.from) ^ pieceKey(side, Rook, rook.to);
}

}  // namespace makemove_detail

// Inline, as the search and perft make and take back every move through it.
inline void makeMove(BoardState& board, Move move, int side) {
    using namespace makemove_detail;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const int kind = movePiece(move);
    const int captured = moveCaptured(move);

    board.plyClock += PlyClockStep;
    const Bitboard fromTo = squareBit[from] ^ squareBit[to];
    board.kindBoards[kind] ^= fromTo;
    board.sideBoards[side] ^= fromTo;
    board.positionKey ^= pieceKey(side, kind, from) ^ pieceKey(side, kind, to);
    board.stateFlags &= CastlingBits;

    if (captured != NoPiece) {
        Square victim = to;
        int victimKind = captured;
        if (captured == EnPassant) {
            victim = (from & RankBits) | (to & FileBits);
            victimKind = Pawn;
        }
        // Taking a rook on the square of a castling right removes that right.
        if (captured == Rook && (board.stateFlags & CastlingBits)) board.stateFlags &= board.castling.keepMask[to];
        togglePiece(board, side ^ 1, victimKind, victim);
        board.plyClock &= PlyIndexMask;
        board.materialBalance += side == White ? pieceValue[victimKind] : -pieceValue[victimKind];
    }

    switch (kind) {
        case Pawn:
            if (((from ^ to) & 8) == 0) {
                board.stateFlags |= from ^ PassedRankFlip;
            } else if ((to & RankBits) == 0 || (to & RankBits) == RankBits) {
                const int promotion = movePromotion(move);
                board.kindBoards[Pawn] ^= squareBit[to];
                board.kindBoards[promotion] ^= squareBit[to];
                board.positionKey ^= pieceKey(side, Pawn, to) ^ pieceKey(side, promotion, to);
                const int gain = pieceValue[promotion] - pieceValue[Pawn];
                board.materialBalance += side == White ? gain : -gain;
            }
            board.plyClock &= PlyIndexMask;
            break;
        case King:
            board.kingSquare[side] = board.kingSquare[side] == from ? to : from;
            board.stateFlags &= ~(WhiteCastlingRights << side);
            if (movePromotion(move) != 0) {
                castleRookAnyStart(board, side, move);
            } else if (((from ^ to) & 3) == 2) {
                castleRook(board, side, to);
            }
            break;
        case Rook:
            if (board.stateFlags & CastlingBits) board.stateFlags &= board.castling.keepMask[from];
            break;
        default:
            break;
    }
}

// The placement key and stateFlags that making the move would leave, without making it; for
// fetching a child's table slots early.
struct KeysAfterMove {
    std::uint64_t positionKey;
    int stateFlags;
};

inline KeysAfterMove keysAfterMove(const BoardState& board, Move move, int side) {
    using namespace makemove_detail;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const int kind = movePiece(move);
    const int captured = moveCaptured(move);
    std::uint64_t key = board.positionKey ^ pieceKey(side, kind, from) ^ pieceKey(side, kind, to);
    int flags = board.stateFlags & CastlingBits;
    if (captured != NoPiece) {
        if (captured == EnPassant) {
            key ^= pieceKey(side ^ 1, Pawn, (from & RankBits) | (to & FileBits));
        } else {
            key ^= pieceKey(side ^ 1, captured, to);
            if (captured == Rook) flags &= board.castling.keepMask[to];
        }
    }
    switch (kind) {
        case Pawn:
            if (((from ^ to) & 8) == 0) {
                flags |= from ^ PassedRankFlip;
            } else if (movePromotion(move) != 0) {
                key ^= pieceKey(side, Pawn, to) ^ pieceKey(side, movePromotion(move), to);
            }
            break;
        case King:
            flags &= ~(WhiteCastlingRights << side);
            if (movePromotion(move) != 0) {
                const CastlingRookMove rook = castlingRookMove(board, side, move);
                key ^= pieceKey(side, Rook, rook.from) ^ pieceKey(side, Rook, rook.to);
            } else if (((from ^ to) & 3) == 2) {
                const Square rookFrom = to == G1 ? H1 : to == C1 ? A1 : to == G8 ? H8 : A8;
                const Square rookTo = to == G1 ? F1 : to == C1 ? D1 : to == G8 ? F8 : D8;
                key ^= pieceKey(side, Rook, rookFrom) ^ pieceKey(side, Rook, rookTo);
            }
            break;
        case Rook: flags &= board.castling.keepMask[from]; break;
        default: break;
    }
    return KeysAfterMove{key, flags};
}

// What making a move a second time cannot restore by itself.
struct MoveUndo {
    int stateFlags;
    int plyClock;
    int materialBalance;
};

inline MoveUndo savedState(const BoardState& board) {
    return MoveUndo{board.stateFlags, board.plyClock, board.materialBalance};
}
inline void restoreState(BoardState& board, const MoveUndo& saved) {
    board.stateFlags = saved.stateFlags;
    board.plyClock = saved.plyClock;
    board.materialBalance = saved.materialBalance;
}
// Takes back a move made with makeMove from the state saved before it.
inline void takeBack(BoardState& board, Move move, int side, const MoveUndo& saved) {
    makeMove(board, move, side);
    restoreState(board, saved);
}

// Everything of the position but its key history, as plain bytes: a node that makes several moves
// copies it once and puts it back after each move, which is cheaper than making the move again.
inline constexpr std::size_t PositionCopyBytes = offsetof(BoardState, keyHistory);
struct PositionCopy {
    alignas(16) unsigned char bytes[PositionCopyBytes];
};

inline void copyPosition(const BoardState& board, PositionCopy& copy) {
    std::memcpy(copy.bytes, &board, PositionCopyBytes);
}
inline void restorePosition(BoardState& board, const PositionCopy& copy) {
    std::memcpy(&board, copy.bytes, PositionCopyBytes);
}
