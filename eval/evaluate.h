// The positional score of a position (material is added by the search).
#pragma once

#include <cstdint>

inline constexpr int LoneMinorScore = -200;

extern std::uint32_t evalCount;

// Positional score from side's point of view; counts the call in evalCount. Positions seen
// before are answered from a cache of exact results.
int evaluate(int side);
// The same score computed from scratch, without the cache and without counting.
int evaluatePlain(int side);
// Positional total of side s alone; adds the side's piece units to units.
int evaluateSide(int s, int& units);
