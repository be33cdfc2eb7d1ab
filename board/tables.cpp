// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tables.h"

// Piece keys fill indices below 0x400, state keys 0x400-0x7FF for White and 0xC00-0xFFF for Black.
// Depth keys start at 0x800, so a depth of 512 or more would run into Black's state keys.
std::uint64_t zobristKeys[4096];
Bitboard squareBit[64];
Bitboard diagonalMask[64];
Bitboard antiDiagonalMask[64];
Bitboard lineAttacks[4][64][128];
Bitboard lineXrays[4][64][128];
LinePatterns attackPatterns;
LinePatterns xrayPatterns;
Bitboard knightSteps[64];
Bitboard kingSteps[64];
Bitboard pawnCaptures[2][64];
Bitboard pawnDiagonalCapture[2][64];
Bitboard pawnAntiDiagonalCapture[2][64];
Bitboard pawnPush[2][64];
Bitboard fileAhead[2][64];
Bitboard passedPawnMask[2][64];
Bitboard pawnSupportMask[2][64];
int pawnRankValue[2][64];
int knightSquareBonus[64];
int kingCentreBonus[64];

namespace {

// Fixed-seed combination of a congruential step, an xor-shift and a lagged carry sequence, so
// every run and every build produces the same keys.
struct KeyGenerator {
    std::uint32_t congruential = 30903;
    // Must not be zero: an xor-shift state of zero stays zero for good.
    std::uint32_t xorShift = 30903;
    std::uint32_t lagPrev = 30903;
    std::uint32_t lagLast = 30903;
    std::uint32_t carry = 0;
};

std::uint32_t nextKeyWord(KeyGenerator& g) {
    g.congruential = g.congruential * 69069u + 1u;
    g.xorShift ^= g.xorShift << 13;
    g.xorShift ^= g.xorShift >> 17;
    g.xorShift ^= g.xorShift << 5;
    const std::uint32_t t = 2u * g.lagLast + g.lagPrev + g.carry;
    // Uses the old lag values, so it has to run before the two lines that move them along.
    g.carry = ((g.lagLast >> 3) + (g.lagPrev >> 2) + (g.carry >> 2)) >> 30;
    g.lagPrev = g.lagLast;
    g.lagLast = t;
    return g.congruential + g.xorShift + t;
}

// File and rank steps of the two opposite walks along each line direction.
constexpr int walkSteps[4][2][2] = {
    {{1, 0}, {-1, 0}},   // Rank
    {{0, 1}, {0, -1}},   // File
    {{1, 1}, {-1, -1}},  // Diagonal
    {{-1, 1}, {1, -1}},  // AntiDiagonal
};

enum ScanMode { FreeSquares = 1, FirstBlockers = 2, SecondBlockers = 3 };

// Walks both ways from s, never including s itself. With s on a1 and blockers on d1 and g1,
// FreeSquares gives b1 and c1, FirstBlockers d1, SecondBlockers g1.
Bitboard lineScan(int dir, Square s, Bitboard occ, ScanMode mode) {
    Bitboard result = 0;
    for (const auto& step : walkSteps[dir]) {
        int f = fileOf(s);
        int r = rankOf(s);
        int blockers = 0;
        for (;;) {
            f += step[0];
            r += step[1];
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            const Bitboard bit = Bitboard{1} << (r * 8 + f);
            if ((occ & bit) == 0) {
                if (blockers == 0 && mode == FreeSquares) result |= bit;
                // The walk goes on over empty squares behind the first blocker, as SecondBlockers
                // needs what lies beyond it.
                continue;
            }
            ++blockers;
            if ((blockers == 1 && mode == FirstBlockers) || (blockers == 2 && mode == SecondBlockers)) {
                result |= bit;
            }
            if (blockers == 2) break;
        }
    }
    return result;
}

// ORs into the table, so the caller clears it first and fills squareBit before that.
void buildStepTable(Bitboard* table, const int* offsets) {
    for (Square s = 0; s < 64; ++s) {
        for (int i = 0; i < 8; ++i) {
            const int t = s + offsets[i];
            const int fileDistance = fileOf(t) > fileOf(s) ? fileOf(t) - fileOf(s) : fileOf(s) - fileOf(t);
            // A step that wraps round the board edge shows as a large file jump: h1 (7) plus 10 is
            // b3 (17), six files away. The range test comes before squareBit[t] is read, since t
            // can be negative or above 63.
            if (t >= 0 && t <= 63 && fileDistance <= 2) table[s] |= squareBit[t];
        }
    }
}

// Also ORs into its masks, which must be zero on entry.
void buildPawnTables(int side) {
    for (Square s = 0; s < 64; ++s) {
        const int f = fileOf(s);
        const int r = rankOf(s);
        // Black's ranks are mirrored: a black pawn on a2 gets index 6, the same 64 as a white one
        // on a7.
        pawnRankValue[side][s] = pawnRankBonus[side == White ? r : 7 - r];
        for (Square t = 0; t < 64; ++t) {
            const int df = fileOf(t) - f;
            if (df < -1 || df > 1) continue;
            const int ahead = side == White ? rankOf(t) - r : r - rankOf(t);
            if (ahead > 0) {
                // Own file and both neighbours, all ranks ahead: for White on e4, d5-f8.
                passedPawnMask[side][s] |= squareBit[t];
                if (df == 0) fileAhead[side][s] |= squareBit[t];
            } else if (df != 0 && ahead >= -1) {
                // Neighbour-file squares beside the pawn or one rank behind it: for White on e4,
                // these are d4, f4, d3 and f3.
                pawnSupportMask[side][s] |= squareBit[t];
            }
        }
        const int forward = side == White ? 8 : -8;
        const int pushTo = s + forward;
        // On a side's last rank the push and capture entries stay empty. This also keeps the
        // capture targets below within 0-63.
        if (pushTo < 0 || pushTo > 63) continue;
        pawnPush[side][s] = squareBit[pushTo];
        if (f > 0) {
            // Toward the a-file White moves along the anti-diagonal and Black along the diagonal:
            // from e4 (28) to d5 (35) or d3 (19).
            const Square t = side == White ? s + 7 : s - 9;
            pawnCaptures[side][s] |= squareBit[t];
            (side == White ? pawnAntiDiagonalCapture : pawnDiagonalCapture)[side][s] = squareBit[t];
        }
        if (f < 7) {
            const Square t = side == White ? s + 9 : s - 7;
            pawnCaptures[side][s] |= squareBit[t];
            (side == White ? pawnDiagonalCapture : pawnAntiDiagonalCapture)[side][s] = squareBit[t];
        }
    }
}

// What a line piece reaches: its attacks, or the second blockers with both ends of the line taken
// as occupied.
Bitboard reached(int dir, Square s, Bitboard occ, Bitboard ends, bool xrays) {
    if (xrays) return lineScan(dir, s, occ | ends, SecondBlockers);
    // The ends need no marking here: an end square is reached whether it is free or the first
    // blocker.
    return lineScan(dir, s, occ, FreeSquares) | lineScan(dir, s, occ, FirstBlockers);
}

// The compact patterns, read off the ray walk: a first-rank square or an a-file square against
// every occupancy of the six inner squares of its line.
void buildLinePatterns(LinePatterns& patterns, bool xrays) {
    constexpr Bitboard RankEnds = Bitboard{1} << 0 | Bitboard{1} << 7;
    constexpr Bitboard FileEnds = Bitboard{1} << 0 | Bitboard{1} << 56;
    for (int at = 0; at < 8; ++at) {
        for (int inner = 0; inner < 64; ++inner) {
            Bitboard rank = 0;
            Bitboard file = 0;
            for (int k = 0; k < 6; ++k) {
                if ((inner >> k) & 1) {
                    rank |= squareBit[k + 1];
                    file |= squareBit[8 * (k + 1)];
                }
            }
            const Square onRank = at;
            const Square onFile = 8 * at;
            // The slot comes from the lookup's own index rule, not from inner, because the file
            // gather reverses the ranks: a2 lands in index bit 6 and a7 in bit 1. The
            // multiplication copies the first-rank byte onto all eight ranks.
            patterns.rankSpread[at][IndexRules64::rank(rank, onRank) >> 1] =
                reached(Rank, onRank, rank, RankEnds, xrays) * 0x0101010101010101ULL;
            patterns.aFile[at][IndexRules64::file(file, onFile) >> 1] = reached(File, onFile, file, FileEnds, xrays);
        }
    }
}

}  // namespace

template <class Rules>
void buildLineTablesWith(Bitboard (*attacks)[64][128], Bitboard (*xrays)[64][128]) {
    for (int dir = Rank; dir <= AntiDiagonal; ++dir) {
        for (Square s = 0; s < 64; ++s) {
            // The piece's own square is included, so entries are also filled for occupancies that
            // contain the piece itself.
            const Bitboard line = lineScan(dir, s, 0, FreeSquares) | squareBit[s];
            Square members[8];
            int n = 0;
            for (Bitboard b = line; b != 0; b &= b - 1) {
                Square m = 0;
                while (((b >> m) & 1) == 0) ++m;
                members[n++] = m;
            }
            // Subsets that differ only in squares the index does not see share one entry, and the
            // last write wins. Counting upward makes that the subset with all unseen squares
            // occupied. For a1 on its rank with d1 set, h1 thus ends up as the second blocker.
            // Attacks come out the same for each of them.
            for (int j = 0; j < (1 << n); ++j) {
                Bitboard subset = 0;
                for (int k = 0; k < n; ++k) {
                    if ((j >> k) & 1) subset |= squareBit[members[k]];
                }
                const int i = occupancyIndex<Rules>(dir, subset, s);
                attacks[dir][s][i] = lineScan(dir, s, subset, FreeSquares) | lineScan(dir, s, subset, FirstBlockers);
                xrays[dir][s][i] = lineScan(dir, s, subset, SecondBlockers);
            }
        }
    }
}

// The template body is visible only here, so other sources can link just these two instantiations.
template void buildLineTablesWith<IndexRules64>(Bitboard (*)[64][128], Bitboard (*)[64][128]);
template void buildLineTablesWith<IndexRules32>(Bitboard (*)[64][128], Bitboard (*)[64][128]);

// Order matters: squareBit comes first, then the diagonal masks, which the index rules read while
// the line tables are filled.
void buildStaticTables() {
    KeyGenerator generator;
    for (auto& key : zobristKeys) {
        // Drawn in a statement of its own, because the operands of | have no fixed evaluation
        // order and the keys must not depend on it.
        const std::uint64_t high = nextKeyWord(generator);
        key = high << 32 | nextKeyWord(generator);
    }
    for (Square s = 0; s < 64; ++s) squareBit[s] = Bitboard{1} << s;
    for (Square s = 0; s < 64; ++s) {
        diagonalMask[s] = lineScan(Diagonal, s, 0, FreeSquares) | squareBit[s];
        antiDiagonalMask[s] = lineScan(AntiDiagonal, s, 0, FreeSquares) | squareBit[s];
    }
    buildLineTablesWith<IndexRules>(lineAttacks, lineXrays);
    buildLinePatterns(attackPatterns, false);
    buildLinePatterns(xrayPatterns, true);
    for (Square s = 0; s < 64; ++s) knightSteps[s] = kingSteps[s] = 0;
    buildStepTable(knightSteps, knightOffsets);
    buildStepTable(kingSteps, kingOffsets);
    for (int side = White; side <= Black; ++side) {
        for (Square s = 0; s < 64; ++s) {
            pawnCaptures[side][s] = pawnDiagonalCapture[side][s] = pawnAntiDiagonalCapture[side][s] = 0;
            pawnPush[side][s] = fileAhead[side][s] = passedPawnMask[side][s] = pawnSupportMask[side][s] = 0;
        }
        buildPawnTables(side);
    }
    for (Square s = 0; s < 64; ++s) {
        const int moves = popCount(knightSteps[s]);
        // Knight mobility measures closeness to the centre: a corner has 2 moves and scores 6, a
        // central square has 8 and scores 42.
        knightSquareBonus[s] = 6 * moves - 6;
        // Rounded down to even, so b1 with 3 moves gives 2.
        kingCentreBonus[s] = moves & ~1;
    }
}
