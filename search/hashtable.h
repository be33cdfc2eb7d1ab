// Two direct-mapped tables: bounds by position, depth and side, and best moves by position.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t HashEntries = 1u << 23;
inline constexpr std::uint64_t HashIndexMask = HashEntries - 1;

extern std::uint64_t boundTable[HashEntries];
extern std::uint64_t moveTable[HashEntries];

enum BoundProbe : int { BoundMiss = 0, BoundCutAlpha = 1, BoundCutBeta = 2, BoundNoNull = 3 };

void clearHashTables();
std::uint64_t boundKey(int side, int depth);
BoundProbe probeBound(std::uint64_t key, int alpha, int beta);
void storeLowerBound(std::uint64_t key, int score);
void storeUpperBound(std::uint64_t key, int score);
int probeMove(std::uint64_t key);
void storeMove(std::uint64_t key, int move);

// Starts loading the slot of a key that is about to be probed; changes nothing.
inline void prefetchBound(std::uint64_t key) {
#if defined(__GNUC__)
    __builtin_prefetch(&boundTable[key & HashIndexMask]);
#else
    (void)key;
#endif
}
inline void prefetchMove(std::uint64_t key) {
#if defined(__GNUC__)
    __builtin_prefetch(&moveTable[key & HashIndexMask]);
#else
    (void)key;
#endif
}
