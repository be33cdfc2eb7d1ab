// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pawns.h"

#include "board/tables.h"
#include "moves/attacks.h"

namespace {

// Each side has its own odd multiplier, so swapping the two sets normally changes the slot. The
// shift by 53 keeps the product's top 11 bits, which depend on every square, and gives an index
// from 0 to 2047.
inline unsigned pawnSlot(Bitboard whitePawns, Bitboard blackPawns) {
    const Bitboard mixed = whitePawns * 0x9E3779B97F4A7C15ULL ^ blackPawns * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<unsigned>(mixed >> (64 - PawnCacheBits));
}

}  // namespace

PawnStructure pawnStructureOf(Bitboard whitePawns, Bitboard blackPawns) {
    PawnStructure record{{whitePawns, blackPawns}, 0, {0, 0}};
    for (int s = White; s <= Black; ++s) {
        const Bitboard ownPawns = record.pawns[s];
        const Bitboard enemyPawns = record.pawns[s ^ 1];
        int total = 0;
        for (Bitboard set = ownPawns; set != 0;) {
            const Square q = popLowestSquare(set);
            int v = pawnRankValue[s][q] + PawnDefenceWeight * popCount(pawnCaptures[s][q] & ownPawns);
            if ((fileAhead[s][q] & enemyPawns) == 0) {
                if ((passedPawnMask[s][q] & enemyPawns) == 0) {
                    // Doubling comes before the penalty, which therefore counts once: rank value
                    // 20 defending one pawn gives 24, then 48, and 15 if unsupported.
                    v *= 2;
                    record.passed |= squareBit[q];
                }
                if ((pawnSupportMask[s][q] & ownPawns) == 0) v -= UnsupportedPawnPenalty;
            }
            total += v;
        }
        record.base[s] = total;
    }
    return record;
}

const PawnStructure& pawnStructure(PawnCache& cache, Bitboard whitePawns, Bitboard blackPawns) {
    PawnStructure& slot = cache.slots[pawnSlot(whitePawns, blackPawns)];
    // Different pawn sets can share a slot, so both are compared in full; a mismatch overwrites
    // the older record.
    if (slot.pawns[White] != whitePawns || slot.pawns[Black] != blackPawns) {
        slot = pawnStructureOf(whitePawns, blackPawns);
    }
    return slot;
}
