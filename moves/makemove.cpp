/*
 * Plays one move on the shared board in place, updating piece sets, key and material by
 * differences. The mover is shifted first, then a captured piece is removed, then the moving
 * kind's own effects follow. The move is not checked for legality, and nothing is saved for taking
 * it back.
 */
#include "moves/makemove.h"

#include "board/position.h"

namespace {

inline std::uint64_t pieceKey(int side, int kind, Square sq) { return zobristKeys[pieceKeyIndex(side, kind, sq)]; }

inline void togglePiece(int side, int kind, Square sq) {
    board.kindBoards[kind] ^= squareBit[sq];
    board.sideBoards[side] ^= squareBit[sq];
    board.positionKey ^= pieceKey(side, kind, sq);
}

}  // namespace

void makeMove(Move move, int side) {
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const int kind = movePiece(move);
    const int captured = moveCaptured(move);
    const int other = side ^ 1;

    // Steps two packed counters at once: the low 11 bits count plies, the bits above count plies
    // since a capture or pawn move, and & 0x7FF below clears only those.
    board.plyClock += 0x801;
    const Bitboard fromTo = squareBit[from] ^ squareBit[to];
    // When a piece takes its own kind, this clears the target bit in their shared set; removing
    // the victim sets it again.
    board.kindBoards[kind] ^= fromTo;
    board.sideBoards[side] ^= fromTo;
    board.positionKey ^= pieceKey(side, kind, from) ^ pieceKey(side, kind, to);
    board.stateFlags &= CastlingBits;

    if (captured != NoPiece) {
        Square victim = to;
        int victimKind = captured;
        if (captured == EnPassant) {
            // The pawn taken stands on the mover's rank and the target's file: e5 (36) to d6 (43)
            // gives 32 | 3 = 35, d5.
            victim = (from & 0x38) | (to & 7);
            victimKind = Pawn;
        }
        // Taking a rook on its corner removes its owner's right on that wing.
        if (captured == Rook && (board.stateFlags & CastlingBits)) board.stateFlags &= castleKeepMask[to];
        togglePiece(other, victimKind, victim);
        board.plyClock &= 0x7FF;
        board.materialBalance += side == White ? pieceValue[victimKind] : -pieceValue[victimKind];
    }

    switch (kind) {
        case Pawn:
            // One rank flips bit 3, a double step does not. From e2 (12), 12 ^ 0x18 = 20 stores
            // e3, the square jumped over.
            if (((from ^ to) & 8) == 0) {
                board.stateFlags |= from ^ 0x18;
            } else if ((to & 0x38) == 0 || (to & 0x38) == 0x38) {
                const int promotion = movePromotion(move);
                board.kindBoards[Pawn] ^= squareBit[to];
                board.kindBoards[promotion] ^= squareBit[to];
                board.positionKey ^= pieceKey(side, Pawn, to) ^ pieceKey(side, promotion, to);
                const int gain = pieceValue[promotion] - pieceValue[Pawn];
                board.materialBalance += side == White ? gain : -gain;
            }
            board.plyClock &= 0x7FF;
            break;
        case King: {
            board.kingSquare[side] = board.kingSquare[side] == from ? to : from;
            board.stateFlags &= ~(0x140 << side);
            // Castling from file 4 to 6 or 2 leaves 2 in the low bits; a single step leaves 0, 1
            // or 3.
            if (((from ^ to) & 3) == 2) {
                Square rookFrom = 56;
                Square rookTo = 59;
                if (to == 6) {
                    rookFrom = 7;
                    rookTo = 5;
                } else if (to == 2) {
                    rookFrom = 0;
                    rookTo = 3;
                } else if (to == 62) {
                    rookFrom = 63;
                    rookTo = 61;
                }
                const Bitboard rookBits = squareBit[rookFrom] ^ squareBit[rookTo];
                board.sideBoards[side] ^= rookBits;
                board.kindBoards[Rook] ^= rookBits;
                board.positionKey ^= pieceKey(side, Rook, rookFrom) ^ pieceKey(side, Rook, rookTo);
            }
            break;
        }
        case Rook:
            if (board.stateFlags & CastlingBits) board.stateFlags &= castleKeepMask[from];
            break;
        default:
            break;
    }
}
