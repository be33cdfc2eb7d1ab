// SPDX-License-Identifier: GPL-3.0-or-later
// Lookup tables built once at start-up and read-only afterwards, and the occupancy-index
// rules that address the slider tables.
#pragma once

#include <cstdint>

#include "board/types.h"

enum LineDir : int { Rank = 0, File = 1, Diagonal = 2, AntiDiagonal = 3 };

extern std::uint64_t zobristKeys[4096];
extern Bitboard squareBit[64];
extern Bitboard diagonalMask[64];
extern Bitboard antiDiagonalMask[64];
extern Bitboard lineAttacks[4][64][128];
extern Bitboard lineXrays[4][64][128];
extern Bitboard knightSteps[64];
extern Bitboard kingSteps[64];
extern Bitboard pawnCaptures[2][64];
extern Bitboard pawnDiagonalCapture[2][64];
extern Bitboard pawnAntiDiagonalCapture[2][64];
extern Bitboard pawnPush[2][64];
extern Bitboard fileAhead[2][64];
extern Bitboard passedPawnMask[2][64];
extern Bitboard pawnSupportMask[2][64];
extern int pawnRankValue[2][64];
extern int knightSquareBonus[64];
extern int kingCentreBonus[64];

inline constexpr int pawnRankBonus[8] = {0, 0, 1, 8, 16, 32, 64, 128};
inline constexpr int knightOffsets[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
inline constexpr int kingOffsets[8] = {-9, -1, 7, 8, 9, 1, -7, -8};

void buildStaticTables();

// Number of squares in a set. Summing bits in parallel takes a few register operations and no
// memory, cheaper than reads from a 64 KiB table that does not stay in the first-level cache.
// 32-bit targets sum the two halves with 32-bit arithmetic, as a 64-bit multiply costs them three.
inline int popCount(Bitboard b) {
#if defined(__POPCNT__)
    // A build for processors with the count instruction (-mpopcnt and up) uses it.
    return __builtin_popcountll(b);
#elif UINTPTR_MAX > 0xFFFFFFFFu
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
#else
    std::uint32_t lo = static_cast<std::uint32_t>(b);
    std::uint32_t hi = static_cast<std::uint32_t>(b >> 32);
    lo -= (lo >> 1) & 0x55555555u;
    hi -= (hi >> 1) & 0x55555555u;
    lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
    hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
    const std::uint32_t bytes = ((lo + (lo >> 4)) & 0x0F0F0F0Fu) + ((hi + (hi >> 4)) & 0x0F0F0F0Fu);
    return static_cast<int>((bytes * 0x01010101u) >> 24);
#endif
}

// Marks a function that counts many sets: on x86-64 Linux it is built twice, once for processors
// with the count instruction (the compiler turns the parallel sum above into it), and the loader
// picks the build that suits the processor. The results are the same either way. Not under
// ThreadSanitizer, whose runtime is not ready yet when the loader makes its pick.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && !defined(__POPCNT__) && \
    !defined(__SANITIZE_THREAD__)
#define KESTROVE_COUNTS_SETS __attribute__((target_clones("popcnt", "default")))
#else
#define KESTROVE_COUNTS_SETS
#endif

// The 64-bit index rules: a shift for ranks, multiply-and-shift gathers for files and diagonals.
struct IndexRules64 {
    static int rank(Bitboard occ, Square s) { return static_cast<int>((occ >> (8 * rankOf(s))) & 0x7E); }
    static int file(Bitboard occ, Square s) {
        return static_cast<int>((((occ >> fileOf(s)) & 0x0101010101010101ULL) * 0x0080402010080400ULL) >> 57);
    }
    static int diagonal(Bitboard occ, Square s) {
        return static_cast<int>(((occ & diagonalMask[s]) * 0x0202020202020202ULL) >> 57);
    }
    static int antiDiagonal(Bitboard occ, Square s) {
        return static_cast<int>(((occ & antiDiagonalMask[s]) * 0x0202020202020202ULL) >> 57);
    }
};

// The 32-bit index rules: no 64-bit multiplies. Diagonals OR their bytes together (file a drops
// out), files gather their six inner ranks in a fixed scrambled order.
struct IndexRules32 {
    static int rank(Bitboard occ, Square s) { return IndexRules64::rank(occ, s); }
    static int file(Bitboard occ, Square s) {
        const std::uint32_t lo = static_cast<std::uint32_t>(occ >> fileOf(s)) & 0x01010101u;
        const std::uint32_t hi = static_cast<std::uint32_t>(occ >> (32 + fileOf(s))) & 0x01010101u;
        // rank 2 -> bit 4, rank 3 -> bit 2, rank 4 -> bit 6, rank 5 -> bit 1, rank 6 -> bit 5, rank 7 -> bit 3
        return static_cast<int>(((lo >> 8) & 1) << 4 | ((lo >> 16) & 1) << 2 | ((lo >> 24) & 1) << 6 |
                                (hi & 1) << 1 | ((hi >> 8) & 1) << 5 | ((hi >> 16) & 1) << 3);
    }
    static int orBytes(Bitboard b) {
        std::uint32_t v = static_cast<std::uint32_t>(b) | static_cast<std::uint32_t>(b >> 32);
        v |= v >> 16;
        v |= v >> 8;
        return static_cast<int>(v & 0x7E);
    }
    static int diagonal(Bitboard occ, Square s) { return orBytes(occ & diagonalMask[s]); }
    static int antiDiagonal(Bitboard occ, Square s) { return orBytes(occ & antiDiagonalMask[s]); }
};

#if defined(KESTROVE_INDEX32)
using IndexRules = IndexRules32;
#else
using IndexRules = IndexRules64;
#endif

// The 7-bit index of the occupancy of the line of direction dir through the square.
template <class Rules = IndexRules>
inline int occupancyIndex(int dir, Bitboard occ, Square s) {
    switch (dir) {
        case Rank: return Rules::rank(occ, s);
        case File: return Rules::file(occ, s);
        case Diagonal: return Rules::diagonal(occ, s);
        default: return Rules::antiDiagonal(occ, s);
    }
}

// Compact line attacks for the 64-bit rules: the six inner squares of a line, gathered into six
// bits (the 64-bit index without its always-clear lowest bit), pick the pattern of a first rank
// spread onto every rank, or of an a-file; it is masked or shifted onto the line. Both pattern sets
// take 16 KB, where the two line tables take half a megabyte, as much as a processor's
// second-level cache often holds. A square's own occupancy never changes what it reaches.
struct LinePatterns {
    Bitboard rankSpread[8][64];  // by file and inner occupancy: the files reached, on every rank
    Bitboard aFile[8][64];       // by rank and inner occupancy: the a-file squares reached
};
extern LinePatterns attackPatterns;
// The second blockers; as in the line tables, an end square of the line counts as occupied,
// since the index does not see it.
extern LinePatterns xrayPatterns;

// Fills slider tables with the given index rules; the program's own tables use IndexRules.
template <class Rules>
void buildLineTablesWith(Bitboard (*attacks)[64][128], Bitboard (*xrays)[64][128]);
