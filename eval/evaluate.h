// SPDX-License-Identifier: GPL-3.0-or-later
// The positional score of a position (material is added by the search).
#pragma once

#include <cstdint>

inline constexpr int LoneMinorScore = -200;

extern std::uint32_t evalCount;

// The score depends on the placement alone, so the placement key addresses the cache of exact
// scores and the whole key is checked: the slot index stands for the key's low bits, the rest of
// the key is kept above the score's 16 bits. A score that does not fit them, and a key whose kept
// bits are all zero (an empty slot's), are never cached.
inline constexpr int EvalCacheBits = 16;
extern std::uint64_t evalCache[std::uint64_t{1} << EvalCacheBits];

// Starts loading the cache slot of the current placement, for an evaluation soon to come.
inline void prefetchEvaluation(std::uint64_t positionKey) {
#if defined(__GNUC__)
    __builtin_prefetch(&evalCache[positionKey & ((std::uint64_t{1} << EvalCacheBits) - 1)]);
#else
    (void)positionKey;
#endif
}

// Positional score from side's point of view; counts the call in evalCount. Positions seen
// before are answered from a cache of exact results.
int evaluate(int side);
// The same score computed from scratch, without the cache and without counting.
int evaluatePlain(int side);
// Positional total of side s alone; adds the side's piece units to units.
int evaluateSide(int s, int& units);
