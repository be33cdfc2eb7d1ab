// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation: the positional part of a score. Material is not counted here; the search adds
// the material balance itself.
#include "eval/evaluate.h"

#include "board/position.h"
#include "board/tables.h"
#include "eval/pawns.h"
#include "moves/attacks.h"

namespace {

inline constexpr int KingZoneWeight = 16;
inline constexpr int PawnPushBonus = 8;
inline constexpr int BishopMobilityWeight = 8;
inline constexpr int RookMobilityWeight = 4;

// Most zone and defence sets are empty; skipping the count for them is cheaper than counting.
inline int countSquares(Bitboard b) { return b != 0 ? popCount(b) : 0; }

// The pawn terms pawn by pawn, from scratch: the definition that the cached form reproduces.
inline int pawnTermsOneByOne(int s, Bitboard ownPawns, Bitboard enemyPawns, Bitboard occ, Bitboard zone,
                             Bitboard pinned, Square ownKing) {
    int score = 0;
    Bitboard set = ownPawns;
    while (set != 0) {
        const Square q = popLowestSquare(set);
        int v = pawnRankValue[s][q];
        v += KingZoneWeight * countSquares(pawnCaptures[s][q] & occ & zone);
        const bool pushFree = (pawnPush[s][q] & occ) == 0;
        if ((pinned & squareBit[q]) == 0) {
            v += PawnDefenceWeight * countSquares(pawnCaptures[s][q] & ownPawns);
            if (pushFree) v += PawnPushBonus;
        } else if (pushFree && sharedLine(q, ownKing) == File) {
            // Pinned along its file the pawn can still advance; on any other line it is frozen.
            v += PawnPushBonus;
        }
        if ((fileAhead[s][q] & enemyPawns) == 0) {
            if ((passedPawnMask[s][q] & enemyPawns) == 0) v *= 2;
            if ((pawnSupportMask[s][q] & ownPawns) == 0) v -= UnsupportedPawnPenalty;
        }
        score += v;
    }
    return score;
}

// The same terms from the pawn structure's record, which holds what the pawns decide alone, plus
// what the other pieces decide: occupied king-zone squares attacked, free pushes, and pins, which
// take a pawn's defence and, off the king's file, its push. A passed pawn counts each term twice.
inline int pawnTermsFrom(const PawnStructure& structure, int s, Bitboard ownPawns, Bitboard occ, Bitboard zone,
                         Bitboard pinned, Square ownKing) {
    const Bitboard passed = structure.passed & ownPawns;
    int score = structure.base[s];
    const Bitboard targets = occ & zone;
    if (targets != 0) {
        score += KingZoneWeight * (countSquares(pawnCapturesTowardA(s, ownPawns) & targets) +
                                   countSquares(pawnCapturesTowardH(s, ownPawns) & targets) +
                                   countSquares(pawnCapturesTowardA(s, passed) & targets) +
                                   countSquares(pawnCapturesTowardH(s, passed) & targets));
    }
    const Bitboard pinnedPawns = ownPawns & pinned;
    Bitboard pushers = ownPawns & ~pawnsForward(s ^ 1, occ);
    if (pinnedPawns != 0) {
        pushers &= ~pinnedPawns | lineThrough(File, ownKing);
        for (Bitboard set = pinnedPawns; set != 0;) {
            const Square q = popLowestSquare(set);
            const int twice = (passed & squareBit[q]) != 0 ? 2 : 1;
            score -= twice * PawnDefenceWeight * countSquares(pawnCaptures[s][q] & ownPawns);
        }
    }
    return score + PawnPushBonus * (countSquares(pushers) + countSquares(pushers & passed));
}

// A side's total; structure is the pawn structure's record, or null to count the pawn terms one by one.
KESTROVE_COUNTS_SETS int evaluateSideWith(const BoardState& board, int s, int& units, const PawnStructure* structure) {
    const int o = s ^ 1;
    const Bitboard own = board.sideBoards[s];
    const Bitboard enemy = board.sideBoards[o];
    const Bitboard occ = own | enemy;
    const Bitboard zone = kingSteps[board.kingSquare[o]];
    const Bitboard pawns = board.kindBoards[Pawn];
    const Bitboard ownPawns = own & pawns;
    const Bitboard enemyPawns = enemy & pawns;
    const Bitboard rooks = board.kindBoards[Rook];
    const Bitboard queens = board.kindBoards[Queen];
    const Square ownKing = board.kingSquare[s];

    const Bitboard pinned = pinnedPieces(board, ownKing, o);
    int score = structure != nullptr ? pawnTermsFrom(*structure, s, ownPawns, occ, zone, pinned, ownKing)
                                     : pawnTermsOneByOne(s, ownPawns, enemyPawns, occ, zone, pinned, ownKing);
    int pieceUnits = 0;

    Bitboard set = own & board.kindBoards[Knight];
    while (set != 0) {
        const Square q = popLowestSquare(set);
        ++pieceUnits;
        score += KingZoneWeight * countSquares(knightSteps[q] & zone);
        if ((pinned & squareBit[q]) == 0) score += knightSquareBonus[q];
    }

    // Sliders look through the enemy king, so attacks on the zone behind it count too.
    const Bitboard throughKing = occ & ~(enemy & board.kindBoards[King]);
    const Bitboard throughQueens = throughKing & ~(enemy & queens);

    set = own & queens & ~pinned;
    while (set != 0) {
        const Square q = popLowestSquare(set);
        pieceUnits += 4;
        const Bitboard a = bishopAttacks(q, throughKing) | rookAttacks(q, throughKing);
        score += KingZoneWeight * countSquares(a & zone) + popCount(a);
    }

    // Bishops also see through the heavier enemy pieces they would be glad to attack.
    const Bitboard bishopOcc = throughQueens & ~(enemy & rooks);
    set = own & board.kindBoards[Bishop] & ~pinned;
    while (set != 0) {
        const Square q = popLowestSquare(set);
        ++pieceUnits;
        const Bitboard a = bishopAttacks(q, bishopOcc);
        score += KingZoneWeight * countSquares(a & zone) + BishopMobilityWeight * popCount(a);
    }

    // Rooks see through enemy queens and through each other (doubled rooks).
    const Bitboard freeRooks = own & rooks & ~pinned;
    const Bitboard rookOcc = throughQueens & ~freeRooks;
    set = freeRooks;
    while (set != 0) {
        const Square q = popLowestSquare(set);
        pieceUnits += 2;
        const Bitboard a = rookAttacks(q, rookOcc);
        score += KingZoneWeight * countSquares(a & zone) + RookMobilityWeight * popCount(a);
    }

    // A pinned slider keeps its pressure on the king zone but moves only along the pin line.
    set = own & (board.kindBoards[Bishop] | rooks | queens) & pinned;
    while (set != 0) {
        const Square q = popLowestSquare(set);
        const Bitboard bit = squareBit[q];
        const bool diagonalMover = (bit & rooks) == 0;
        const bool orthogonalMover = (bit & board.kindBoards[Bishop]) == 0;
        pieceUnits += (bit & queens) != 0 ? 4 : diagonalMover ? 1 : 2;
        Bitboard a = 0;
        if (diagonalMover) a |= bishopAttacks(q, throughQueens);
        if (orthogonalMover) a |= rookAttacks(q, throughQueens);
        score += KingZoneWeight * countSquares(a & zone);
        const int pinLine = sharedLine(q, ownKing);
        const bool movesAlong = pinLine == Rank || pinLine == File ? orthogonalMover : diagonalMover;
        if (movesAlong) score += popCount(lineAttack(pinLine, q, throughQueens));
    }

    units += pieceUnits;
    if (pieceUnits == 1 && ownPawns == 0) return LoneMinorScore;
    return score;
}

// White's score: both sides' totals and the king-centre term. With a pawn structure's record the
// pawn terms come from it, otherwise everything is counted from scratch.
int whiteScore(const BoardState& board, const PawnStructure* structure) {
    int whiteUnits = 0;
    int blackUnits = 0;
    int w = evaluateSideWith(board, White, whiteUnits, structure);
    int b = evaluateSideWith(board, Black, blackUnits, structure);
    // Against little material a king belongs in the centre, the more so the less is left.
    if (blackUnits >= 2 && blackUnits <= 5) w += kingCentreBonus[board.kingSquare[White]] * (6 - blackUnits);
    if (whiteUnits >= 2 && whiteUnits <= 5) b += kingCentreBonus[board.kingSquare[Black]] * (6 - whiteUnits);
    return w - b;
}

constexpr std::uint64_t EvalCacheMask = (std::uint64_t{1} << EvalCacheBits) - 1;
constexpr std::uint64_t EvalScoreBits = 0xFFFF;
static_assert(EvalCacheBits >= 16, "the kept key bits must lie above the score's");

}  // namespace

int evaluateSide(const BoardState& board, int s, int& units) { return evaluateSideWith(board, s, units, nullptr); }

int evaluatePlain(const BoardState& board, int side) {
    const int white = whiteScore(board, nullptr);
    return side == White ? white : -white;
}

int evaluate(EvalState& eval, const BoardState& board, int side) {
    ++eval.evalCount;
    const std::uint64_t key = board.positionKey;
    std::uint64_t& slot = eval.evalCache[key & EvalCacheMask];
    const std::uint64_t kept = key & ~EvalCacheMask;
    int white;
    if (((slot ^ key) & ~EvalCacheMask) == 0 && kept != 0) {
        white = static_cast<std::int16_t>(slot & EvalScoreBits);
    } else {
        const Bitboard pawns = board.kindBoards[Pawn];
        white = whiteScore(
            board, &pawnStructure(eval.pawnCache, pawns & board.sideBoards[White], pawns & board.sideBoards[Black]));
        if (white >= INT16_MIN && white <= INT16_MAX && kept != 0) {
            slot = kept | (static_cast<std::uint64_t>(white) & EvalScoreBits);
        }
    }
    return side == White ? white : -white;
}
