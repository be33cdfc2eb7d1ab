// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/hashtable.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "board/position.h"
#include "board/tables.h"
#include "platform/memory.h"
#include "search/threads.h"

namespace {

constexpr std::uint64_t SmallestEntries = std::uint64_t{1} << 16;
static_assert(hashMegabytesOf(SmallestEntries) == SmallestHashMegabytes);

// Until the tables are first set up, and for as long as the system gives no memory for any, the
// tables are these of the smallest size: static storage that costs nothing until it is written.
std::uint64_t fallbackBoundTable[SmallestEntries];
std::uint64_t fallbackMoveTable[SmallestEntries];

std::uint64_t tableEntries = SmallestEntries;
int tablesSetUp = 0;
// The pages of the tables in use are in memory. Until the first search or the front end's first
// wait for the engine needs them, a size is only mapped: a front end that sets a size at once
// never holds the default tables' memory first.
int tablesTouched = 0;
// The memory of the tables in use, from the system; null while the fallback tables are in use.
void* boundBlock = nullptr;
void* moveBlock = nullptr;

// Touching new tables and clearing used ones happen while no search runs, with the front end
// waiting (at start-up, at the answer to a Hash change, at a new game), and cost the system's
// page faults or the memory's bandwidth, not the engine's computing. So a large table is split
// among several threads, whatever the search threads are (their number is one unless the user set
// more, and takes effect only when a search starts): up to ClearingThreads (beyond a few, the
// memory and not the processors sets the pace), or the search threads when there are more, never
// more than the processors the process may run on (a process pinned to one core stays there), and
// at least BytesPerThread for each, so that small tables are done by the caller alone without
// starting any thread.
constexpr int ClearingThreads = 8;
constexpr int MostThreads = 64;
constexpr std::uint64_t BytesPerThread = std::uint64_t{32} << 20;
constexpr std::size_t PageStep = 4096;

int threadsFor(std::uint64_t bytes) {
    std::uint64_t threads = bytes / BytesPerThread;
    if (threads <= 1) return 1;
    const int searchers = searchThreads();
    const int wanted = searchers > ClearingThreads ? searchers : ClearingThreads;
    const int processors = processorsAvailable();
    int most = wanted < processors ? wanted : processors;
    if (most > MostThreads) most = MostThreads;
    return threads < static_cast<std::uint64_t>(most) ? static_cast<int>(threads) : most;
}

// Runs work(part, parts) for every part from 0 to parts - 1: the first on the caller's thread and
// each other on a thread of its own, or on the caller's when the system refuses the thread.
template <class Work>
void runInParts(int parts, const Work& work) {
    std::thread threads[MostThreads];
    for (int part = 1; part < parts; ++part) {
        try {
            threads[part] = std::thread([&work, part, parts] { work(part, parts); });
        } catch (const std::system_error&) {
            work(part, parts);
        }
    }
    work(0, parts);
    for (int part = 1; part < parts; ++part) {
        if (threads[part].joinable()) threads[part].join();
    }
}

// The share of count items that part of parts takes: [first, end).
std::uint64_t partStart(std::uint64_t count, int part, int parts) {
    return count / static_cast<std::uint64_t>(parts) * static_cast<std::uint64_t>(part) +
           count % static_cast<std::uint64_t>(parts) * static_cast<std::uint64_t>(part) / static_cast<std::uint64_t>(parts);
}

// The system hands out zeroed pages on their first write, which costs far more than a later one:
// a search that first wrote to its tables would pay tens of milliseconds for it. One write per
// page here moves that cost to the set-up.
void touchPages(std::uint64_t* bound, std::uint64_t* move, std::uint64_t entries) {
    constexpr std::uint64_t WordsPerPage = PageStep / sizeof(std::uint64_t);
    const std::uint64_t pages = (entries + WordsPerPage - 1) / WordsPerPage;
    runInParts(threadsFor(2 * entries * sizeof(std::uint64_t)), [=](int part, int parts) {
        volatile std::uint64_t* const boundWords = bound;
        volatile std::uint64_t* const moveWords = move;
        const std::uint64_t end = partStart(pages, part + 1, parts);
        for (std::uint64_t page = partStart(pages, part, parts); page < end; ++page) {
            boundWords[page * WordsPerPage] = 0;
            moveWords[page * WordsPerPage] = 0;
        }
    });
}

constexpr int log2Of(std::uint64_t powerOfTwo) { return std::countr_zero(powerOfTwo); }

constexpr int UsedWords = (1 << UsedChunkCountBits) / 64;

void clearUsedChunks(std::uint64_t* table, std::uint64_t* used, int firstWord, int endWord) {
    const std::size_t chunkBytes = (std::size_t{1} << engine.tables.usedChunkShift) * sizeof(std::uint64_t);
    for (int word = firstWord; word < endWord; ++word) {
        for (std::uint64_t bits = used[word]; bits != 0; bits &= bits - 1) {
            const std::uint64_t chunk = static_cast<std::uint64_t>(word) * 64 + std::countr_zero(bits);
            std::memset(table + (chunk << engine.tables.usedChunkShift), 0, chunkBytes);
        }
        used[word] = 0;
    }
}

int usedChunks(const std::uint64_t* used) {
    int count = 0;
    for (int word = 0; word < UsedWords; ++word) count += std::popcount(used[word]);
    return count;
}

void useTables(std::uint64_t* bound, std::uint64_t* move, std::uint64_t entries) {
    HashTables& tables = engine.tables;
    tables.bound = bound;
    tables.move = move;
    tableEntries = entries;
    tables.indexMask = entries - 1;
    tables.usedChunkShift = log2Of(entries) - UsedChunkCountBits;
    std::memset(tables.boundUsed, 0, sizeof tables.boundUsed);
    std::memset(tables.moveUsed, 0, sizeof tables.moveUsed);
}

// Moves to new, empty tables of the given entries, their pages in memory when the tables in use
// had theirs, and gives the old ones' memory back; 0, with the tables as they were, when the
// system cannot give the memory.
int replaceTables(std::uint64_t entries) {
    const std::uint64_t bytes = entries * sizeof(std::uint64_t);
    const std::size_t size = static_cast<std::size_t>(bytes);
    if (size != bytes) return 0;  // beyond the address space
    void* const bound = allocateBlock(size);
    if (bound == nullptr) return 0;
    void* const move = allocateBlock(size);
    if (move == nullptr) {
        releaseBlock(bound, size);
        return 0;
    }
    // The old tables go first: the new ones take their memory only when touched, so the two sizes
    // are never held at once.
    const std::size_t oldSize = static_cast<std::size_t>(tableEntries * sizeof(std::uint64_t));
    releaseBlock(boundBlock, oldSize);
    releaseBlock(moveBlock, oldSize);
    boundBlock = bound;
    moveBlock = move;
    useTables(static_cast<std::uint64_t*>(bound), static_cast<std::uint64_t*>(move), entries);
    if (tablesTouched) touchPages(engine.tables.bound, engine.tables.move, entries);
    return 1;
}

}  // namespace

// Zero-initialised static storage, which costs nothing until it is written; the tables in it are
// the fallback ones from the start of the program.
EngineRecord engine;

namespace {

[[maybe_unused]] const int fallbackInUse = (useTables(fallbackBoundTable, fallbackMoveTable, SmallestEntries), 1);

}  // namespace

std::uint64_t hashEntriesFor(std::uint64_t megabytes) {
    if (megabytes < SmallestHashMegabytes) megabytes = SmallestHashMegabytes;
    if (megabytes > LargestHashMegabytes) megabytes = LargestHashMegabytes;
    // A MiB holds 2^16 entries of each table.
    return std::bit_floor(megabytes) * SmallestEntries;
}

std::uint64_t setHashSize(std::uint64_t megabytes) {
    const std::uint64_t entries = hashEntriesFor(megabytes);
    if (tablesSetUp && entries == tableEntries) return tableEntries;
    waitForHelpers();
    // Tables not set up yet are the default ones to every caller: those are kept when the memory
    // asked for cannot be had.
    if (!replaceTables(entries) && !tablesSetUp && entries != HashEntries) replaceTables(HashEntries);
    tablesSetUp = 1;
    return tableEntries;
}

void prepareHashTables() {
    if (!tablesSetUp) setHashSize(DefaultHashMegabytes);
    if (tablesTouched) return;
    touchPages(engine.tables.bound, engine.tables.move, tableEntries);
    tablesTouched = 1;
}

void clearHashTables() {
    prepareHashTables();
    waitForHelpers();
    HashTables& tables = engine.tables;
    const std::uint64_t chunkBytes = (std::uint64_t{1} << tables.usedChunkShift) * sizeof(std::uint64_t);
    const int chunks = usedChunks(tables.boundUsed) + usedChunks(tables.moveUsed);
    if (chunks == 0) return;
    runInParts(threadsFor(static_cast<std::uint64_t>(chunks) * chunkBytes), [&tables](int part, int parts) {
        const int first = static_cast<int>(partStart(UsedWords, part, parts));
        const int end = static_cast<int>(partStart(UsedWords, part + 1, parts));
        clearUsedChunks(tables.bound, tables.boundUsed, first, end);
        clearUsedChunks(tables.move, tables.moveUsed, first, end);
    });
}

// The state key is always the White-to-move one; the side enters through the depth key.
std::uint64_t boundKey(const BoardState& board, int side, int depth) {
    return board.positionKey ^ zobristKeys[stateKeyIndex(White, board.stateFlags)] ^
           zobristKeys[depthKeyIndex(side, depth)];
}
