// The positional score of a position (material is added by the search).
#pragma once

#include <cstdint>

inline constexpr int LoneMinorScore = -200;

extern std::uint32_t evalCount;

// Positional score from side's point of view; counts the call in evalCount.
int evaluate(int side);
// Positional total of side s alone; adds the side's piece units to units.
int evaluateSide(int s, int& units);
