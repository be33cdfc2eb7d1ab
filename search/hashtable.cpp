// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/hashtable.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "board/position.h"
#include "board/tables.h"

namespace {

// The default tables live in zero-initialised static storage; larger ones come from the heap.
std::uint64_t defaultBoundTable[HashEntries];
std::uint64_t defaultMoveTable[HashEntries];

constexpr std::size_t HugePage = std::size_t{1} << 21;
constexpr std::size_t PageStep = 4096;

std::uint64_t tableEntries = HashEntries;
void* heapBlock = nullptr;  // the allocation holding both larger tables, or null
int memoryReady = 0;        // huge pages asked for and every page touched

// Probes land anywhere in the tables, so with small pages nearly every probe also misses the TLB.
void preferHugePages(void* table, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(table) + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(table) + bytes) & ~(HugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)table;
    (void)bytes;
#endif
}

// The operating system hands out zeroed pages on their first touch, which costs far more than a
// later write: a search that first touched its tables would pay tens of milliseconds for it. One
// write per page here moves that cost to the set-up.
void touchPages(std::uint64_t* table, std::size_t bytes) {
    volatile std::uint64_t* const words = table;
    for (std::size_t at = 0; at < bytes; at += PageStep) words[at / sizeof(std::uint64_t)] = 0;
}

void prepareMemory() {
    const std::size_t bytes = static_cast<std::size_t>(tableEntries * sizeof(std::uint64_t));
    preferHugePages(boundTable, bytes);
    preferHugePages(moveTable, bytes);
    touchPages(boundTable, bytes);
    touchPages(moveTable, bytes);
    memoryReady = 1;
}

int log2Of(std::uint64_t powerOfTwo) {
    int n = 0;
    while ((std::uint64_t{1} << n) < powerOfTwo) ++n;
    return n;
}

void clearUsedChunks(std::uint64_t* table, std::uint64_t* used) {
    const std::size_t chunkBytes = (std::size_t{1} << hashtable_detail::usedChunkShift) * sizeof(std::uint64_t);
    for (int word = 0; word < (1 << hashtable_detail::UsedChunkCountBits) / 64; ++word) {
        for (std::uint64_t bits = used[word]; bits != 0; bits &= bits - 1) {
            const std::uint64_t chunk = static_cast<std::uint64_t>(word) * 64 + std::countr_zero(bits);
            std::memset(table + (chunk << hashtable_detail::usedChunkShift), 0, chunkBytes);
        }
        used[word] = 0;
    }
}

}  // namespace

std::uint64_t* boundTable = defaultBoundTable;
std::uint64_t* moveTable = defaultMoveTable;
std::uint64_t hashIndexMask = HashIndexMask;

namespace hashtable_detail {

std::uint64_t boundUsed[(1 << UsedChunkCountBits) / 64];
std::uint64_t moveUsed[(1 << UsedChunkCountBits) / 64];
int usedChunkShift = log2Of(HashEntries) - UsedChunkCountBits;

}  // namespace hashtable_detail

std::uint64_t setHashSize(std::uint64_t megabytes) {
    constexpr std::uint64_t MostMegabytes = std::uint64_t{1} << 30;
    const std::uint64_t bytesAllowed = (megabytes < MostMegabytes ? megabytes : MostMegabytes) << 20;
    std::uint64_t entries = HashEntries;
    while (2 * (entries * 2) * sizeof(std::uint64_t) <= bytesAllowed) entries *= 2;
    if (entries == tableEntries) return tableEntries;

    void* block = nullptr;
    std::uint64_t* bound = defaultBoundTable;
    std::uint64_t* move = defaultMoveTable;
    if (entries != HashEntries) {
        const std::size_t tableBytes = static_cast<std::size_t>(entries * sizeof(std::uint64_t));
        if (tableBytes / sizeof(std::uint64_t) != entries) return tableEntries;  // beyond the address space
        block = std::calloc(2 * tableBytes / HugePage + 1, HugePage);
        if (block == nullptr) return tableEntries;  // keep the current size
        const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
        bound = reinterpret_cast<std::uint64_t*>(aligned);
        move = bound + entries;
    }
    std::free(heapBlock);
    heapBlock = block;
#if defined(__linux__) && defined(MADV_DONTNEED)
    // Leaving the default tables gives their memory back; they read as zero when next touched.
    if (boundTable == defaultBoundTable && entries != HashEntries) {
        madvise(defaultBoundTable, sizeof defaultBoundTable, MADV_DONTNEED);
        madvise(defaultMoveTable, sizeof defaultMoveTable, MADV_DONTNEED);
    }
#endif
    if (entries == HashEntries) {
        std::memset(defaultBoundTable, 0, sizeof defaultBoundTable);
        std::memset(defaultMoveTable, 0, sizeof defaultMoveTable);
    }
    boundTable = bound;
    moveTable = move;
    tableEntries = entries;
    hashIndexMask = entries - 1;
    hashtable_detail::usedChunkShift = log2Of(entries) - hashtable_detail::UsedChunkCountBits;
    std::memset(hashtable_detail::boundUsed, 0, sizeof hashtable_detail::boundUsed);
    std::memset(hashtable_detail::moveUsed, 0, sizeof hashtable_detail::moveUsed);
    prepareMemory();
    return tableEntries;
}

void clearHashTables() {
    if (!memoryReady) prepareMemory();
    clearUsedChunks(boundTable, hashtable_detail::boundUsed);
    clearUsedChunks(moveTable, hashtable_detail::moveUsed);
}

// The state key is always the White-to-move one; the side enters through the depth key.
std::uint64_t boundKey(const BoardState& board, int side, int depth) {
    return board.positionKey ^ zobristKeys[stateKeyIndex(White, board.stateFlags)] ^
           zobristKeys[depthKeyIndex(side, depth)];
}
