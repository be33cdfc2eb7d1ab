// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the pawn terms that depends on the pawns alone, kept for the pawn sets seen before.
#pragma once

#include "board/types.h"

inline constexpr int PawnDefenceWeight = 4;
inline constexpr int UnsupportedPawnPenalty = 33;

struct PawnStructure {
    Bitboard pawns[2];  // the two sides' pawns this record describes
    Bitboard passed;    // the passed pawns of both sides, whose own terms count twice
    // Per side: each pawn's rank value and defended own pawns (twice for a passed pawn), less the
    // penalty for each pawn with an open file ahead and no own pawn beside or behind it.
    int base[2];
};

// A few thousand records cover the pawn sets of a search, which change only with pawn moves and
// captures of pawns. A cache that starts zeroed holds the record of no pawns at all in every slot,
// which is exact.
inline constexpr int PawnCacheBits = 11;
struct PawnCache {
    PawnStructure slots[1 << PawnCacheBits];
};

// The record for these pawn sets, from the cache of exact records or computed on a miss. The
// reference stays valid until the next call with the same cache.
const PawnStructure& pawnStructure(PawnCache& cache, Bitboard whitePawns, Bitboard blackPawns);
// The same record computed from scratch.
PawnStructure pawnStructureOf(Bitboard whitePawns, Bitboard blackPawns);
