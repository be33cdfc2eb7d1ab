// SPDX-License-Identifier: GPL-3.0-or-later
// The positional score of a position (material is added by the search).
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

inline constexpr int LoneMinorScore = -200;

// The score depends on the placement alone, so the placement key addresses the cache of exact
// scores and the whole key is checked: the slot index stands for the key's low bits, the rest of
// the key is kept above the score's 16 bits. A score that does not fit them, and a key whose kept
// bits are all zero (an empty slot's), are never cached.
inline constexpr int EvalCacheBits = 16;

// What one search's evaluation keeps for itself: its count of evaluations and its caches of exact
// results. Zeroed, both caches are empty.
struct EvalState {
    std::uint32_t evalCount;
    std::uint64_t evalCache[std::uint64_t{1} << EvalCacheBits];
    PawnCache pawnCache;
};

// Starts loading the cache slot of a placement, for an evaluation soon to come.
inline void prefetchEvaluation(const EvalState& eval, std::uint64_t positionKey) {
#if defined(__GNUC__)
    __builtin_prefetch(&eval.evalCache[positionKey & ((std::uint64_t{1} << EvalCacheBits) - 1)]);
#else
    (void)eval;
    (void)positionKey;
#endif
}

// Positional score from side's point of view; counts the call in eval.evalCount. Positions seen
// before are answered from the caches of exact results.
int evaluate(EvalState& eval, const BoardState& board, int side);
// The same score computed from scratch, without the caches and without counting.
int evaluatePlain(const BoardState& board, int side);
// Positional total of side s alone; adds the side's piece units to units.
int evaluateSide(const BoardState& board, int s, int& units);
