// Choosing the engine's move: time limits, book, iterative deepening and the search output.
#pragma once

#include <cstdint>

struct TimeLimits {
    std::uint64_t softMs;
    std::uint64_t hardMs;
};

// The two limits for a budget in centiseconds at the given ply clock.
TimeLimits computeTimeLimits(std::int64_t budgetCs, int movesPerControl, int incrementSeconds, int plyClock);

// pondering 0: choose, print and play a move; returns the game-move code, or -1 when the side to
// move has no legal move (nothing is searched or played). pondering 1: search until input arrives,
// print no move, return -1.
int think(int pondering);

// Iterative deepening alone, no time limit, no output: used by the bench. Returns the last score.
int searchToDepth(int depth);
