// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/movegen.h"

#include "moves/attacks.h"

namespace {

// Appending helpers for the generators' hot loops; the public add* functions wrap them.
inline Move* appendMoves(const BoardState& board, Move base, Bitboard targets, Move* out) {
    // Consumes the target set from the lowest square up. Each target must hold an enemy piece or
    // be the en-passant target: pieceKindAt answers EnPassant for an empty square, and that answer
    // goes into bits 19 to 21 as the captured kind, so an en-passant capture needs no special case
    // here.
    while (targets != 0) {
        const Square t = popLowestSquare(targets);
        *out++ = base | t << 6 | pieceKindAt(board, t) << 19;
    }
    return out;
}

// Writes the captures first, so they stand before the quiet moves of the same piece. Quiet moves
// leave bits 19 to 21 of the word at zero.
inline Move* appendCapturesAndQuiets(const BoardState& board, Move base, Bitboard captures, Bitboard quiets,
                                     Move* out) {
    out = appendMoves(board, base, captures, out);
    while (quiets != 0) *out++ = base | popLowestSquare(quiets) << 6;
    return out;
}

// Writes four moves for each target. The piece field stays Pawn and the new kind goes into bits 12
// to 14, which is where makeMove looks for it once the pawn has reached its last rank.
inline Move* appendPromotions(const BoardState& board, Square from, int side, Bitboard captures, Bitboard pushes,
                              Move* out) {
    static constexpr int order[4] = {Queen, Knight, Rook, Bishop};
    while (captures != 0) {
        const Square t = popLowestSquare(captures);
        const Move m = from | t << 6 | Pawn << 15 | side << 18 | pieceKindAt(board, t) << 19;
        for (int kind : order) *out++ = m | kind << 12;
    }
    while (pushes != 0) {
        const Move m = from | popLowestSquare(pushes) << 6 | Pawn << 15 | side << 18;
        for (int kind : order) *out++ = m | kind << 12;
    }
    return out;
}

constexpr Bitboard RankMask(int r) { return 0xFFULL << (8 * r); }

// The part of a move word shared by all moves of one piece: origin in bits 0 to 5, kind from bit
// 15, side in bit 18. The target (bit 6), promotion (bit 12) and captured kind (bit 19) are or-ed
// in later, so those bits must still be zero here.
constexpr Move base(int kind, Square from, int side) { return from | kind << 15 | side << 18; }

// The rank as the side to move sees it, from 0 to 7, so that one test serves both colours. A black
// pawn on e7, square 52, has rank 6 and gets 7 - 6 = 1, its start rank.
int relativeRank(int side, Square s) { return side == White ? rankOf(s) : 7 - rankOf(s); }

// The one-step push of a pawn, plus the two-step advance from its start rank.
Bitboard pawnPushes(int side, Square p, Bitboard occ) {
    // The second step is tried only if the first square is empty, so a pawn cannot jump over a
    // piece. For a white pawn on 12 the first step is 20, and the second is looked up as the
    // single push from 20, giving 28.
    Bitboard push = pawnPush[side][p] & ~occ;
    if (push != 0 && relativeRank(side, p) == 1) push |= pawnPush[side][side == White ? p + 8 : p - 8] & ~occ;
    return push;
}

// An en-passant capture is refused when taking both pawns off the rank would expose the king to a
// rook or queen along it.
bool enPassantExposesKing(const BoardState& board, Square p, Square target, Square k, Bitboard occ, Bitboard enemy) {
    // Flipping bit 3 of the target gives the square of the pawn being taken, for both colours: 44
    // (e6) gives 36 (e5), and 20 (e3) gives 28 (e4).
    const Bitboard without = occ ^ squareBit[target ^ 8];
    // With the victim gone, this leaves the nearest piece on each side of the capturing pawn, at
    // most two. The capture is refused when one of them is the king and the other an enemy rook or
    // queen. An ordinary pin test misses this, because two pawns stand between them.
    const Bitboard r = lineAttack(Rank, p, without) & without;
    return (r & squareBit[k]) != 0 && (r & enemy & rooksAndQueens(board)) != 0;
}

// Captures of a pawn pinned on a diagonal: only along the pin, en passant included when the
// target lies there.
Bitboard pinnedPawnCaptures(int side, Square p, int dir, int target, Bitboard enemy) {
    // The rank mask also deals with the case of no en-passant target: the target is then 0, whose
    // bit is a1, and a1 is on neither of the two ranks, so it drops out.
    const Bitboard epRank = side == White ? RankMask(5) : RankMask(2);
    const Bitboard along = dir == Diagonal ? pawnDiagonalCapture[side][p] : pawnAntiDiagonalCapture[side][p];
    return ((squareBit[target] & epRank) | enemy) & along;
}

// Rests on the numbering of kinds and directions: the directions up to File are the straight ones
// and need bit value 2 in the kind, the others are diagonals and need bit value 1. It is meant for
// sliders; the callers filter out pawns, knights and the king first.
bool pinnedSliderMoves(int kind, int dir) {
    return dir <= File ? (kind & 2) != 0 : (kind & 1) != 0;
}

// A rook on its corner may carry a castling right; the squares between must be empty and the
// king's path unattacked.
Move* appendCastling(const BoardState& board, Square rook, int side, Bitboard occ, Move* out) {
    const int flags = board.stateFlags;
    // The empty squares the rook can slide to. One bit then answers for the whole gap: a rook on
    // h1 reaches f1 only if g1 and f1 are empty, and a rook on a1 reaches d1 only if b1, c1 and d1
    // are.
    const Bitboard freeFromRook = lineAttack(Rank, rook, occ) & ~occ;
    if (side == White) {
        // The king's own square is not tested, so this must not be called while in check. The move
        // is written as a plain king move of two files; makeMove recognises it by that distance
        // and moves the rook itself.
        if (rook == H1 && (flags & WhiteKingSide) && (freeFromRook & squareBit[F1]) && !isAttacked(board, F1, White) &&
            !isAttacked(board, G1, White)) {
            *out++ = base(King, E1, White) | G1 << 6;
        } else if (rook == A1 && (flags & WhiteQueenSide) && (freeFromRook & squareBit[D1]) &&
                   !isAttacked(board, D1, White) && !isAttacked(board, C1, White)) {
            *out++ = base(King, E1, White) | C1 << 6;
        }
    } else {
        if (rook == H8 && (flags & BlackKingSide) && (freeFromRook & squareBit[F8]) && !isAttacked(board, F8, Black) &&
            !isAttacked(board, G8, Black)) {
            *out++ = base(King, E8, Black) | G8 << 6;
        } else if (rook == A8 && (flags & BlackQueenSide) && (freeFromRook & squareBit[D8]) &&
                   !isAttacked(board, D8, Black) && !isAttacked(board, C8, Black)) {
            *out++ = base(King, E8, Black) | C8 << 6;
        }
    }
    return out;
}

// The squares from a to b along a rank, both included.
Bitboard rankSpan(Square a, Square b) {
    const Square low = a < b ? a : b;
    const Square high = a < b ? b : a;
    // Takes all bits up to high and removes those below low. From 4 to 6: 64 | 63 = 127, less the
    // 15 below bit 4, leaves 112, which is bits 4, 5 and 6.
    return (squareBit[high] | (squareBit[high] - 1)) & ~(squareBit[low] - 1);
}

// Castling from any start (Chess960), for the rook on its square: king and rook end on g1 and f1
// (c1 and d1). Every square either crosses or lands on is empty but for the two of them, the king
// starts on, crosses and lands on no attacked square, and the rook that shielded the king along the
// rank cannot have left it in check there. A castling that standard chess also has keeps its
// standard word.
Move* appendCastlingAnyStart(const BoardState& board, Square rook, int side, Bitboard occ, Move* out) {
    const Square king = board.kingSquare[side];
    for (int kingSide = 1; kingSide >= 0; --kingSide) {
        // The rook must be the very one this right belongs to, since the callers pass in the
        // side's rooks one at a time and another rook may stand on the same rank.
        if ((board.stateFlags & castlingRight(side, kingSide)) == 0 ||
            board.castling.rookSquare[castlingRightIndex(side, kingSide)] != rook) {
            continue;
        }
        const Square kingTo = castlingKingTarget(side, kingSide);
        const Square rookTo = castlingRookTarget(side, kingSide);
        const Bitboard both = squareBit[king] | squareBit[rook];
        if ((rankSpan(king, kingTo) | rankSpan(rook, rookTo)) & occ & ~both) continue;
        bool attacked = false;
        // The king's start square is left out because the callers come here only when not in
        // check. If the king already stands on its target square, the path is empty and nothing is
        // tested.
        for (Bitboard path = rankSpan(king, kingTo) & ~squareBit[king]; path != 0 && !attacked;) {
            attacked = isAttacked(board, popLowestSquare(path), side) != 0;
        }
        if (attacked) continue;
        // The tests above saw the rook at its old place. With the king on c1, the rook on b1 and
        // an enemy rook on a1, the castling rook goes to d1 and opens the line to c1; only the
        // occupancy after the move shows that. generateCastling relies on this, as it does not
        // leave out pinned rooks.
        const Bitboard after = (occ & ~both) | squareBit[kingTo] | squareBit[rookTo];
        if (lineAttack(Rank, kingTo, after) & board.sideBoards[side ^ 1] & rooksAndQueens(board)) continue;
        // The mark is needed because a king here may move one square or none, so the distance no
        // longer tells a castling from a step. makeMove sees it as a nonzero promotion field on a
        // king move and then takes the rook's squares from the board's castling data.
        const bool standard = king == standardKingStart(side) && rook == standardRookStart(side, kingSide);
        *out++ = base(King, king, side) | kingTo << 6 | (standard ? 0 : CastlingMark);
    }
    return out;
}

// The castling moves that come after the moves of this rook.
inline Move* appendCastlingOf(const BoardState& board, Square rook, int side, Bitboard occ, Move* out) {
    return board.castling.anyStart ? appendCastlingAnyStart(board, rook, side, occ, out)
                                   : appendCastling(board, rook, side, occ, out);
}

// Lists legal moves directly, without making any: pins are found first, pinned pieces are kept on
// their line, and king targets are tested for attack. With AllMoves false it lists captures and
// queen promotions only. In check, both forms hand over to generateEvasions and so also give quiet
// evasions. Returns the number of checkers, and overwrites count instead of adding to it.
template <bool AllMoves>
int generate(const BoardState& board, Bitboard checkers, int side, Move* list, int& count) {
    const Square k = board.kingSquare[side];
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[side ^ 1];
    const Bitboard occ = own | enemy;
    // Zero means that there is no target; a1 can never be one, so the value is free for this.
    const int target = board.stateFlags & EnPassantBits;
    // Moves are appended through a local pointer; the count is stored once at the end.
    Move* out = list;

    const Bitboard pinned = pinnedPieces(board, k, side ^ 1);
    if (checkers != 0) {
        // generateEvasions appends at count, so it has to start from zero.
        count = 0;
        return generateEvasions(board, checkers, ~pinned, side, k, list, count);
    }
    // Still contains the king, which does no harm: the loops below each pick out one kind and none
    // of them picks King.
    const Bitboard free = own & ~pinned;
    const Bitboard pawns = board.kindBoards[Pawn];

    const Move kingBase = base(King, k, side);
    for (Bitboard b = kingSteps[k] & enemy; b != 0;) {
        const Square t = popLowestSquare(b);
        // The ordinary attack test is enough here, because no enemy slider has a line running
        // through the king when it is not in check. generateEvasions cannot assume that and lifts
        // the king off the board first.
        if (!isAttacked(board, t, side)) *out++ = kingBase | t << 6 | pieceKindAt(board, t) << 19;
    }
    if constexpr (AllMoves) {
        for (Bitboard b = kingSteps[k] & ~occ; b != 0;) {
            const Square t = popLowestSquare(b);
            if (!isAttacked(board, t, side)) *out++ = kingBase | t << 6;
        }
    }

    for (Bitboard b = free & pawns; b != 0;) {
        const Square p = popLowestSquare(b);
        const Move pawnBase = base(Pawn, p, side);
        Bitboard caps = pawnCaptures[side][p] & enemy;
        // A pawn here can only promote: it is past the rank for en passant and for the two-step
        // advance, hence the continue below.
        if (relativeRank(side, p) == 6) {
            const Bitboard push = pawnPush[side][p] & ~occ;
            if constexpr (AllMoves) {
                out = appendPromotions(board, p, side, caps, push, out);
            } else {
                // When only captures are wanted, underpromotions are left out, but a promotion by
                // a plain push still counts as a forcing move and is listed.
                for (Bitboard c = caps; c != 0;) {
                    const Square t = popLowestSquare(c);
                    *out++ = pawnBase | Queen << 12 | t << 6 | pieceKindAt(board, t) << 19;
                }
                for (Bitboard q = push; q != 0;) *out++ = pawnBase | Queen << 12 | popLowestSquare(q) << 6;
            }
            continue;
        }
        // The zero test comes first, as squareBit[0] is a real square that a black pawn on b2
        // attacks. An accepted target simply joins the capture set, and its empty square makes
        // appendMoves record it as EnPassant.
        if (target != 0 && (pawnCaptures[side][p] & squareBit[target]) &&
            !enPassantExposesKing(board, p, target, k, occ, enemy)) {
            caps |= squareBit[target];
        }
        if constexpr (AllMoves) {
            out = appendCapturesAndQuiets(board, pawnBase, caps, pawnPushes(side, p, occ), out);
        } else {
            out = appendMoves(board, pawnBase, caps, out);
        }
    }

    // A pinned pawn may move only along the line to its king. On a rank it has no such move, on a
    // file it can push but not capture, and on a diagonal it can capture but not push.
    for (Bitboard b = pinned & pawns; b != 0;) {
        const Square p = popLowestSquare(b);
        const int dir = sharedLine(k, p);
        if (dir == Rank) continue;
        const bool promoting = relativeRank(side, p) == 6;
        Bitboard push = 0;
        Bitboard caps = 0;
        if (dir == File) {
            if (AllMoves || promoting) push = AllMoves ? pawnPushes(side, p, occ) : pawnPush[side][p] & ~occ;
        } else {
            caps = pinnedPawnCaptures(side, p, dir, target, enemy);
        }
        if constexpr (AllMoves) {
            if (promoting) {
                out = appendPromotions(board, p, side, caps, push, out);
            } else {
                out = appendCapturesAndQuiets(board, base(Pawn, p, side), caps, push, out);
            }
        } else {
            if (promoting) {
                // Queen is already in the base word, so the shared helper yields one queen
                // promotion per target instead of four.
                out = appendCapturesAndQuiets(board, base(Pawn, p, side) | Queen << 12, caps, push, out);
            } else {
                out = appendMoves(board, base(Pawn, p, side), caps, out);
            }
        }
    }

    // Pinned knights are left out altogether: no knight move stays on the line between king and
    // pinning piece. No later loop picks them up.
    for (Bitboard b = free & board.kindBoards[Knight]; b != 0;) {
        const Square n = popLowestSquare(b);
        const Bitboard a = knightSteps[n];
        if constexpr (AllMoves) {
            out = appendCapturesAndQuiets(board, base(Knight, n, side), a & enemy, a & ~occ, out);
        } else {
            out = appendMoves(board, base(Knight, n, side), a & enemy, out);
        }
    }
    if constexpr (AllMoves) {
        for (Bitboard b = free & board.kindBoards[Rook]; b != 0;) {
            const Square r = popLowestSquare(b);
            const Bitboard a = rookAttacks(r, occ);
            out = appendCapturesAndQuiets(board, base(Rook, r, side), a & enemy, a & ~occ, out);
            // Castling moves come straight after the moves of their own rook, so the order in the
            // list depends on the rooks' squares. The check-free position that castling needs is
            // assured by the early return for checkers above.
            if (board.stateFlags & CastlingBits) out = appendCastlingOf(board, r, side, occ, out);
        }
        for (Bitboard b = free & board.kindBoards[Bishop]; b != 0;) {
            const Square s = popLowestSquare(b);
            const Bitboard a = bishopAttacks(s, occ);
            out = appendCapturesAndQuiets(board, base(Bishop, s, side), a & enemy, a & ~occ, out);
        }
    } else {
        for (Bitboard b = free & board.kindBoards[Bishop]; b != 0;) {
            const Square s = popLowestSquare(b);
            out = appendMoves(board, base(Bishop, s, side), bishopAttacks(s, occ) & enemy, out);
        }
        for (Bitboard b = free & board.kindBoards[Rook]; b != 0;) {
            const Square r = popLowestSquare(b);
            out = appendMoves(board, base(Rook, r, side), rookAttacks(r, occ) & enemy, out);
        }
    }
    for (Bitboard b = free & board.kindBoards[Queen]; b != 0;) {
        const Square q = popLowestSquare(b);
        const Bitboard a = rookAttacks(q, occ) | bishopAttacks(q, occ);
        if constexpr (AllMoves) {
            out = appendCapturesAndQuiets(board, base(Queen, q, side), a & enemy, a & ~occ, out);
        } else {
            out = appendMoves(board, base(Queen, q, side), a & enemy, out);
        }
    }

    const Bitboard sliders = board.kindBoards[Bishop] | board.kindBoards[Rook] | board.kindBoards[Queen];
    for (Bitboard b = pinned & sliders; b != 0;) {
        const Square s = popLowestSquare(b);
        const int kind = pieceKindAt(board, s);
        const int dir = sharedLine(k, s);
        if (!pinnedSliderMoves(kind, dir)) continue;
        // Sliding only along the pin keeps the king covered. The squares run from the king's side
        // up to the pinning piece, whose capture is the one in a & enemy; the own king is dropped
        // by both masks.
        const Bitboard a = lineAttack(dir, s, occ);
        if constexpr (AllMoves) {
            out = appendCapturesAndQuiets(board, base(kind, s, side), a & enemy, a & ~occ, out);
        } else {
            out = appendMoves(board, base(kind, s, side), a & enemy, out);
        }
    }
    count = static_cast<int>(out - list);
    // Zero checkers; in check the value comes from generateEvasions and is at least 1.
    return 0;
}

// The squares of a set counted per byte. Adding these lane counts for many sets and taking the
// total once saves a full count per set; no lane can overflow, as each set adds at most 8 to it
// and a side has at most 16 pieces.
inline Bitboard byteCounts(Bitboard b) {
    // Counts bits in pairs, then in fours, then in bytes. A full byte 0xFF becomes 0xAA (2 in each
    // pair), then 0x44 (4 in each half), then 8.
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    return (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}

// The sum of the byte lanes; the sum must stay below 256 (no position has that many moves).
inline int laneTotal(Bitboard lanes) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    // The multiplication adds every lane into the top byte, and the shift brings it down. Lanes of
    // 3 and 2, 0x0203, give 5. A total of 256 or more would lose its carry.
    return static_cast<int>((lanes * 0x0101010101010101ULL) >> 56);
#else
    // Folds the upper four lanes onto the lower four first, so that a 32-bit multiplication is
    // enough.
    const std::uint32_t v = static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
    return static_cast<int>((v * 0x01010101u) >> 24);
#endif
}

#if defined(__GNUC__)
// Plain inline is only a hint. Were the body kept as a function of its own, it would be compiled
// for the build's default processor and not with the instruction its caller allows.
#define KESTROVE_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KESTROVE_ALWAYS_INLINE inline
#endif

// Sums the sizes of target sets: by byte lanes, totalled once.
struct LaneTally {
    Bitboard lanes = 0;
    void add(Bitboard b) { lanes += byteCounts(b); }
    int total() const { return laneTotal(lanes); }
};

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define KESTROVE_COUNT_INSTRUCTION 1
// Sums them with the processor's population count, where it has one.
struct InstructionTally {
    int sum = 0;
    // Becomes the single instruction only inside a function compiled for it, such as
    // countQuietPositionByInstruction; add and total match LaneTally, so the counting template can
    // take either.
    void add(Bitboard b) { sum += __builtin_popcountll(b); }
    int total() const { return sum; }
};
#endif

// The number of moves generate<true> lists, without writing them: targets are counted by set
// sizes, pawns of the whole side at once by shifting their set.
// Inlined into each caller, so that the tally's counting is compiled for that caller's processor.
template <class Tally>
KESTROVE_ALWAYS_INLINE int countQuietPositionWith(const BoardState& board, int side) {
    // The side must not be in check: nothing below restricts moves to those that answer one. The
    // order and rules follow generate<true>, so a change to the legal moves there has to be made
    // here as well.
    const Square k = board.kingSquare[side];
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[side ^ 1];
    const Bitboard occ = own | enemy;
    const Bitboard notOwn = ~own;
    const int target = board.stateFlags & EnPassantBits;
    const Bitboard pinned = pinnedPieces(board, k, side ^ 1);
    const Bitboard free = own & ~pinned;
    const Bitboard pawns = board.kindBoards[Pawn];
    int count = 0;
    // Whole target sets go into this tally, while moves found one by one or worth four go into
    // count; the two are added at the end.
    Tally lanes;

    // King steps: the squares covered by enemy pawns, knights and the king go by set operations,
    // the rest by a slider test each. Not in check, the king cannot shadow a line it steps along.
    Bitboard kingTargets = kingSteps[k] & notOwn;
    const Bitboard enemyPawns = enemy & pawns;
    // Enemy pawns are shifted in their own direction of capture, which marks each square they
    // attack, whether or not something stands on it. A protected enemy piece is therefore no
    // target for the king.
    kingTargets &= ~(pawnCapturesTowardA(side ^ 1, enemyPawns) | pawnCapturesTowardH(side ^ 1, enemyPawns));
    kingTargets &= ~kingSteps[board.kingSquare[side ^ 1]];
    for (Bitboard b = enemy & board.kindBoards[Knight]; b != 0 && kingTargets != 0;) {
        kingTargets &= ~knightSteps[popLowestSquare(b)];
    }
    for (Bitboard b = kingTargets; b != 0;) {
        const Square t = popLowestSquare(b);
        // Only sliders are left to test here, as pawns, knights and the enemy king have already
        // been removed from the set.
        if (((orthogonalSlidersTo(board, t, occ) | diagonalSlidersTo(board, t, occ)) & enemy) == 0) ++count;
    }

    // Free pawns: pushes and captures of the whole set by shifts; the seventh rank promotes to four.
    const Bitboard freePawns = free & pawns;
    const Bitboard promoting = freePawns & (side == White ? RankMask(6) : RankMask(1));
    const Bitboard empty = ~occ;
    {
        const Bitboard rest = freePawns & ~promoting;
        const Bitboard single = pawnsForward(side, rest) & empty;
        // Only pawns from the start rank can land on the rank masked here with a single step, so
        // the landing square is proof enough. A white pawn on 12 lands on 20, which is in
        // RankMask(2), and steps on to 28 if that is empty.
        const Bitboard twice = pawnsForward(side, single & (side == White ? RankMask(2) : RankMask(5))) & empty;
        // The two capture directions are kept apart because two pawns may attack the same piece:
        // in one joined set those two moves would count as one.
        const Bitboard leftCaps = pawnCapturesTowardA(side, rest) & enemy;
        const Bitboard rightCaps = pawnCapturesTowardH(side, rest) & enemy;
        lanes.add(single);
        lanes.add(twice);
        lanes.add(leftCaps);
        lanes.add(rightCaps);
    }
    if (promoting != 0) {
        const Bitboard single = pawnsForward(side, promoting) & empty;
        const Bitboard leftCaps = pawnCapturesTowardA(side, promoting) & enemy;
        const Bitboard rightCaps = pawnCapturesTowardH(side, promoting) & enemy;
        // Needs a tally of its own, as this total is multiplied by four before it joins the rest.
        Tally promotions;
        promotions.add(single);
        promotions.add(leftCaps);
        promotions.add(rightCaps);
        count += 4 * promotions.total();
    }
    if (target != 0) {
        // Looks backwards from the target: the squares an enemy pawn there would capture on are
        // those from which an own pawn can take it. For White and target 44 (e6) these are 35 and
        // 37 (d5 and f5). Pinned pawns are counted in the next loop.
        for (Bitboard b = pawnCaptures[side ^ 1][target] & freePawns & ~promoting; b != 0;) {
            if (!enPassantExposesKing(board, popLowestSquare(b), target, k, occ, enemy)) ++count;
        }
    }

    for (Bitboard b = pinned & pawns; b != 0;) {
        const Square p = popLowestSquare(b);
        const int dir = sharedLine(k, p);
        if (dir == Rank) continue;
        Tally moves;
        moves.add(dir == File ? pawnPushes(side, p, occ) : pinnedPawnCaptures(side, p, dir, target, enemy));
        // From the seventh rank each push or capture stands for four promotions, as in
        // appendPromotions.
        count += relativeRank(side, p) == 6 ? 4 * moves.total() : moves.total();
    }

    // Masking with notOwn counts captures and quiet moves together, since only their number
    // matters here.
    for (Bitboard b = free & board.kindBoards[Knight]; b != 0;) lanes.add(knightSteps[popLowestSquare(b)] & notOwn);
    for (Bitboard b = free & board.kindBoards[Bishop]; b != 0;) {
        lanes.add(bishopAttacks(popLowestSquare(b), occ) & notOwn);
    }
    for (Bitboard b = free & board.kindBoards[Rook]; b != 0;) {
        const Square r = popLowestSquare(b);
        lanes.add(rookAttacks(r, occ) & notOwn);
        if (board.stateFlags & CastlingBits) {
            // Runs the real castling generator and counts what it wrote. The single slot relies on
            // a rook carrying no more than one castling right.
            Move castling[1];
            count += static_cast<int>(appendCastlingOf(board, r, side, occ, castling) - castling);
        }
    }
    for (Bitboard b = free & board.kindBoards[Queen]; b != 0;) {
        const Square q = popLowestSquare(b);
        // Rook and bishop attacks from one square have no square in common, so joining them loses
        // no move.
        lanes.add((rookAttacks(q, occ) | bishopAttacks(q, occ)) & notOwn);
    }

    const Bitboard sliders = board.kindBoards[Bishop] | board.kindBoards[Rook] | board.kindBoards[Queen];
    for (Bitboard b = pinned & sliders; b != 0;) {
        const Square s = popLowestSquare(b);
        const int dir = sharedLine(k, s);
        if (pinnedSliderMoves(pieceKindAt(board, s), dir)) lanes.add(lineAttack(dir, s, occ) & notOwn);
    }
    return count + lanes.total();
}

int countQuietPositionByLanes(const BoardState& board, int side) {
    return countQuietPositionWith<LaneTally>(board, side);
}

#if defined(KESTROVE_COUNT_INSTRUCTION)
// May be called only after the processor has been found to have the instruction; on one without
// it, the call would stop the program with an illegal instruction.
__attribute__((target("popcnt"))) int countQuietPositionByInstruction(const BoardState& board, int side) {
    return countQuietPositionWith<InstructionTally>(board, side);
}
// The build targets every x86-64 processor; the count instruction is taken when this one has it.
const bool hasCountInstruction = [] {
    __builtin_cpu_init();  // this runs among the static initialisers, maybe before the library's own
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

int countQuietPosition(const BoardState& board, int side) {
#if defined(KESTROVE_COUNT_INSTRUCTION)
    // If another static initialiser calls this before the flag is set, the flag still reads false
    // and the byte lanes are used, with the same result.
    if (hasCountInstruction) return countQuietPositionByInstruction(board, side);
#endif
    return countQuietPositionByLanes(board, side);
}

}  // namespace

// Looks through the boards one kind at a time, so it needs no separate square-to-piece table that
// makeMove would have to keep up to date.
int pieceKindAt(const BoardState& board, Square sq) {
    const Bitboard bit = squareBit[sq];
    if (board.kindBoards[Pawn] & bit) return Pawn;
    if (board.kindBoards[Knight] & bit) return Knight;
    if (board.kindBoards[Bishop] & bit) return Bishop;
    if (board.kindBoards[Rook] & bit) return Rook;
    if (board.kindBoards[Queen] & bit) return Queen;
    if (board.kindBoards[King] & bit) return King;
    // The generators rely on this answer for an empty square: the only empty square they pass as a
    // capture is the en-passant target.
    return EnPassant;
}

// Like the two functions after it, appends behind the count moves already in the list and raises
// count to match; the caller provides the room.
void addMoves(const BoardState& board, Move base, Bitboard targets, Move* list, int& count) {
    count = static_cast<int>(appendMoves(board, base, targets, list + count) - list);
}

void addCapturesAndQuiets(const BoardState& board, Move base, Bitboard captures, Bitboard quiets, Move* list,
                          int& count) {
    count = static_cast<int>(appendCapturesAndQuiets(board, base, captures, quiets, list + count) - list);
}

void addPromotions(const BoardState& board, Square from, int side, Bitboard captures, Bitboard pushes, Move* list,
                   int& count) {
    count = static_cast<int>(appendPromotions(board, from, side, captures, pushes, list + count) - list);
}

int generateMoves(const BoardState& board, Bitboard checkers, int side, Move* list, int& count) {
    return generate<true>(board, checkers, side, list, count);
}

// While in check this gives every evasion, quiet ones included, so a caller must not take all the
// moves for captures.
int generateCaptures(const BoardState& board, Bitboard checkers, int side, Move* list, int& count) {
    return generate<false>(board, checkers, side, list, count);
}

// Does not look for a check itself, so the caller must make sure there is none. A right alone is
// not enough: an own rook must also stand on its square. Returns the number of moves written from
// the start of the list.
int generateCastling(const BoardState& board, int side, Move* list) {
    const Bitboard occ = occupancy(board);
    const Bitboard rooks = board.kindBoards[Rook] & board.sideBoards[side];
    Move* out = list;
    // Queen side first, as the rooks come in the order of their squares.
    for (int kingSide = 0; kingSide <= 1; ++kingSide) {
        const Square rook = board.castling.rookSquare[castlingRightIndex(side, kingSide)];
        if ((board.stateFlags & castlingRight(side, kingSide)) != 0 && (rooks & squareBit[rook]) != 0) {
            out = appendCastlingOf(board, rook, side, occ, out);
        }
    }
    return static_cast<int>(out - list);
}

namespace {

// Evasions are few, so they are written out to a local list and only their number is kept.
int countEvasions(const BoardState& board, Bitboard checkers, int side) {
    Move list[MaxMoves];
    int count = 0;
    generateEvasions(board, checkers, ~pinnedPieces(board, board.kingSquare[side], side ^ 1), side,
                     board.kingSquare[side], list, count);
    return count;
}

}  // namespace

// The checkers must be those of this very position, as they alone decide between the two ways of
// counting; the quiet count is wrong for a side in check.
int countMoves(const BoardState& board, Bitboard checkers, int side) {
    return checkers == 0 ? countQuietPosition(board, side) : countEvasions(board, checkers, side);
}

// Gives the same number as countMoves but takes the byte lanes on every processor, so the two ways
// of counting can be compared.
int countMovesPortably(const BoardState& board, Bitboard checkers, int side) {
    return checkers == 0 ? countQuietPositionByLanes(board, side) : countEvasions(board, checkers, side);
}

// Appends the legal answers to a check in three steps: king moves, captures of the checking piece,
// and moves onto the squares between it and the king. The last two apply only to a single checker
// and to pieces in notPinned, since a pinned piece can never meet a check. Returns the number of
// checkers, which must not be zero.
int generateEvasions(const BoardState& board, Bitboard checkers, Bitboard notPinned, int side, Square k, Move* list,
                     int& count) {
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[side ^ 1];
    const Bitboard pawns = board.kindBoards[Pawn];
    const int target = board.stateFlags & EnPassantBits;

    int checkerCount = 0;
    for (Bitboard c = checkers; c != 0; c &= c - 1) ++checkerCount;

    // With the king off the board, a checking slider's line runs on through its square.
    const Bitboard withoutKing = (own ^ squareBit[k]) | enemy;
    const Move kingBase = base(King, k, side);
    for (Bitboard b = kingSteps[k] & enemy; b != 0;) {
        const Square t = popLowestSquare(b);
        // With a white king on e1 and an enemy rook on a1, f1 looks shielded by the king itself.
        // Taking the king out of the occupancy shows that the rook attacks f1 too.
        if (!isAttackedThrough(board, t, side, withoutKing))
            list[count++] = kingBase | t << 6 | pieceKindAt(board, t) << 19;
    }
    for (Bitboard b = kingSteps[k] & ~withoutKing; b != 0;) {
        const Square t = popLowestSquare(b);
        if (!isAttackedThrough(board, t, side, withoutKing)) list[count++] = kingBase | t << 6;
    }
    // Against two checkers no single capture or block helps, so only the king moves remain.
    if (checkerCount > 1) return checkerCount;

    const Bitboard occ = own | enemy;
    const Square x = lowestSquare(checkers);
    for (Bitboard b = attackersOf(board, x, side ^ 1) & notPinned; b != 0;) {
        const Square f = popLowestSquare(b);
        const int kind = pieceKindAt(board, f);
        if (kind == Pawn && relativeRank(side, f) == 6) {
            // The checkers set holds a single square here, so it can serve directly as the capture
            // set.
            addPromotions(board, f, side, checkers, 0, list, count);
        } else {
            list[count++] = base(kind, f, side) | x << 6 | pieceKindAt(board, x) << 19;
        }
    }
    // With a target set, the last move was a two-step advance, so a checking pawn is the one that
    // just moved and can be taken en passant. No enPassantExposesKing test is needed: a king
    // checked by a pawn stands one rank away from it, not on the rank both pawns leave.
    if (target != 0 && (checkers & pawns) != 0) {
        for (Bitboard b = pawnCaptures[side ^ 1][target] & pawns & notPinned & own; b != 0;) {
            addCapturesAndQuiets(board, base(Pawn, popLowestSquare(b), side), squareBit[target], 0, list, count);
        }
    }
    // A knight's check cannot be blocked, and a checker next to the king leaves no square between.
    // This also ends every pawn check, so x is a distant slider from here on.
    if (checkers & (knightSteps[k] | kingSteps[k])) return 1;

    const int dir = sharedLine(k, x);
    const Bitboard movable = notPinned & own;
    // The line from the king and the line from the checker overlap exactly on the squares between
    // them. For a king on 4 and a rook on 60 these are 12, 20 and so on up to 52.
    for (Bitboard between = lineAttack(dir, k, occ) & lineAttack(dir, x, occ) & ~occ; between != 0;) {
        const Square b = popLowestSquare(between);
        // Pawns are absent here because they reach an empty square by pushing, not by attacking;
        // they are handled below. The king cannot block a check on itself.
        const Bitboard blockers = (diagonalSlidersTo(board, b, occ) | orthogonalSlidersTo(board, b, occ) |
                                   (knightSteps[b] & board.kindBoards[Knight])) &
                                  movable;
        for (Bitboard f = blockers; f != 0;) {
            const Square from = popLowestSquare(f);
            list[count++] = base(pieceKindAt(board, from), from, side) | b << 6;
        }
        // No pawn can push onto its own first rank. The test also keeps the next line on the
        // board: for White and b = 3, b - 8 would be -5.
        if (relativeRank(side, b) == 0) continue;
        const Square from = side == White ? b - 8 : b + 8;
        const Bitboard ownPawns = pawns & movable;
        if (ownPawns & squareBit[from]) {
            if (relativeRank(side, from) == 6) {
                addPromotions(board, from, side, 0, squareBit[b], list, count);
            } else {
                list[count++] = base(Pawn, from, side) | b << 6;
            }
        }
        // A two-step block ends on the fourth rank and needs the square it passes to be empty. For
        // White and b = 28, square 20 must be empty and the pawn must stand on 12.
        if (relativeRank(side, b) == 3 && (occ & squareBit[from]) == 0) {
            const Square start = side == White ? b - 16 : b + 16;
            if (ownPawns & squareBit[start]) list[count++] = base(Pawn, start, side) | b << 6;
        }
    }
    return 1;
}

// Checks that a move word, which may come from another position, can be played by the pieces as
// they stand here. Except for castling it does not ask whether the own king is left in check, so a
// pinned piece's move can pass and the caller has to test for that.
bool tableMoveFits(const BoardState& board, Move move, int side, Bitboard checkers) {
    // A move word uses 22 bits, the captured kind being the last field at bits 19 to 21; anything
    // above that is no move.
    if ((move >> 22) != 0 || moveSide(move) != side) return false;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    const Bitboard own = board.sideBoards[side];
    const Bitboard enemy = board.sideBoards[side ^ 1];
    const Bitboard occ = own | enemy;
    const Bitboard toBit = squareBit[to];
    if (piece == NoPiece || piece == EnPassant || (own & board.kindBoards[piece] & squareBit[from]) == 0) return false;

    if (captured == NoPiece) {
        if (occ & toBit) return false;
    } else if (captured == EnPassant) {
        // The pawn taken stands on the origin's rank and the target's file: from 36 (e5) to 43
        // (d6) gives 32 | 3 = 35 (d5).
        const Square victim = (from & 0x38) | (to & 7);
        // Without an en-passant target the field reads 0, so a move to square 0 would match it;
        // hence the separate test for zero.
        if (piece != Pawn || to == 0 || to != (board.stateFlags & EnPassantBits) ||
            (enemy & board.kindBoards[Pawn] & squareBit[victim]) == 0) {
            return false;
        }
    } else if (captured == King || (enemy & board.kindBoards[captured] & toBit) == 0) {
        return false;
    }

    if (piece == Pawn) {
        const int lastRank = side == White ? 7 : 0;
        // A promotion kind must be present exactly when the pawn reaches its last rank. makeMove
        // uses the field there without checking it.
        if ((rankOf(to) == lastRank) != (promotion != 0)) return false;
        if (promotion != 0 && promotion != Knight && promotion != Bishop && promotion != Rook && promotion != Queen) {
            return false;
        }
        if (captured != NoPiece) return (pawnCaptures[side][from] & toBit) != 0;
        // The square in front is already known to be empty, as the test for a move without capture
        // came first.
        if (pawnPush[side][from] == toBit) return true;
        const int startRank = side == White ? 1 : 6;
        const Square passed = side == White ? from + 8 : from - 8;
        return rankOf(from) == startRank && to == (side == White ? from + 16 : from - 16) &&
               (occ & squareBit[passed]) == 0;
    }
    // Castling from any start, and any castling in a game that has such starts, is checked by the
    // generator's own tests.
    if (piece == King && isCastling(move) && (promotion != 0 || board.castling.anyStart)) {
        // generateCastling leaves the test for check to its caller.
        if (checkers != 0) return false;
        Move castling[2];
        const int count = generateCastling(board, side, castling);
        for (int i = 0; i < count; ++i) {
            // Compares the whole word, so a castling with the wrong mark, or with a captured piece
            // in it, does not pass.
            if (castling[i] == move) return true;
        }
        return false;
    }
    if (promotion != 0) return false;

    switch (piece) {
        case Knight: return (knightSteps[from] & toBit) != 0;
        case Bishop: return (bishopAttacks(from, occ) & toBit) != 0;
        case Rook: return (rookAttacks(from, occ) & toBit) != 0;
        case Queen: return ((rookAttacks(from, occ) | bishopAttacks(from, occ)) & toBit) != 0;
        default: break;
    }
    // Whether the target square is attacked is left open here, as for the other pieces' moves.
    if (kingSteps[from] & toBit) return true;
    // Castling: the right implies king and rook at home; the path must be empty and safe.
    const Square home = side == White ? 4 : 60;
    if (from != home || checkers != 0 || captured != NoPiece) return false;
    // The king goes two files either way, from 4 to 6 or 2 for White. Any other target that is not
    // a single step is refused on the next line.
    const int kingSide = to == home + 2;
    if (!kingSide && to != home - 2) return false;
    const int right = (kingSide ? WhiteKingSide : WhiteQueenSide) << side;
    if ((board.stateFlags & right) == 0) return false;
    const Square rookSquare = kingSide ? home + 3 : home - 4;
    if ((own & board.kindBoards[Rook] & squareBit[rookSquare]) == 0) return false;
    const Square passedSquare = kingSide ? home + 1 : home - 1;
    // On the queen side b1 or b8 must be empty for the rook to pass, but it may be attacked, as
    // the king never crosses it; the attack tests below therefore leave it out.
    const Bitboard between = kingSide ? (squareBit[home + 1] | squareBit[home + 2])
                                      : (squareBit[home - 1] | squareBit[home - 2] | squareBit[home - 3]);
    if (occ & between) return false;
    return !isAttacked(board, passedSquare, side) && !isAttacked(board, to, side);
}
