#include "search/hashtable.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "board/position.h"
#include "board/tables.h"

// Zero-initialised static storage: the operating system hands these pages out on first touch, so
// an engine that has not searched yet keeps its resident memory small.
std::uint64_t boundTable[HashEntries];
std::uint64_t moveTable[HashEntries];

namespace {

constexpr std::uint64_t CheckBitsMask = ~HashIndexMask;
constexpr std::uint64_t UpperBoundBit = 0x10000;

// Set by every store; lets the start-up clear skip 128 MiB of memory that is still all zero.
int tablesTouched = 0;

}  // namespace

namespace {

// Probes land anywhere in 128 MiB, so with small pages nearly every probe also misses the TLB.
// Asking for huge pages only marks the ranges; it touches and commits nothing.
void preferHugePages(void* table, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t{1} << 21;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(table) + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(table) + bytes) & ~(HugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)table;
    (void)bytes;
#endif
}

}  // namespace

void clearHashTables() {
    static int hugePagesAsked = 0;
    if (!hugePagesAsked) {
        preferHugePages(boundTable, sizeof boundTable);
        preferHugePages(moveTable, sizeof moveTable);
        hugePagesAsked = 1;
    }
    if (!tablesTouched) return;
    std::memset(boundTable, 0, sizeof boundTable);
    std::memset(moveTable, 0, sizeof moveTable);
    tablesTouched = 0;
}

// The state key is always the White-to-move one; the side enters through the depth key.
std::uint64_t boundKey(int side, int depth) {
    return board.positionKey ^ zobristKeys[0x400 + board.stateFlags] ^ zobristKeys[0x800 + 2 * depth + side];
}

BoundProbe probeBound(std::uint64_t key, int alpha, int beta) {
    const std::uint64_t entry = boundTable[key & HashIndexMask];
    if (((entry ^ key) & CheckBitsMask) != 0) return BoundMiss;
    const int score = static_cast<int>(entry & 0xFFFF) - 32768;
    if (entry & UpperBoundBit) return alpha >= score ? BoundCutAlpha : BoundNoNull;
    return score >= beta ? BoundCutBeta : BoundMiss;
}

void storeLowerBound(std::uint64_t key, int score) {
    tablesTouched = 1;
    boundTable[key & HashIndexMask] = (key & CheckBitsMask) | static_cast<std::uint64_t>(score + 32768);
}

void storeUpperBound(std::uint64_t key, int score) {
    tablesTouched = 1;
    boundTable[key & HashIndexMask] =
        (key & CheckBitsMask) | UpperBoundBit | static_cast<std::uint64_t>(score + 32768);
}

int probeMove(std::uint64_t key) {
    const std::uint64_t entry = moveTable[key & HashIndexMask];
    if (((entry ^ key) & CheckBitsMask) != 0) return 0;
    return static_cast<int>(entry & HashIndexMask);
}

void storeMove(std::uint64_t key, int move) {
    tablesTouched = 1;
    moveTable[key & HashIndexMask] = (key & CheckBitsMask) | static_cast<std::uint64_t>(move);
}
