// SPDX-License-Identifier: GPL-3.0-or-later
// Two direct-mapped tables: bounds by position, depth and side, and best moves by position.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/engine.h"

// The default size (entries per table) and its index mask.
inline constexpr std::uint64_t HashEntries = 1u << 23;
inline constexpr std::uint64_t HashIndexMask = HashEntries - 1;
// Both tables of the default size together.
inline constexpr std::uint64_t DefaultHashMegabytes = 2 * HashEntries * sizeof(std::uint64_t) >> 20;
// The sizes a request may name, in MiB for both tables: from two tables of 2^16 entries up to what
// the address space could ever hold (a 32-bit process cannot map more than about 2 GiB at all).
inline constexpr std::uint64_t SmallestHashMegabytes = 1;
inline constexpr std::uint64_t LargestHashMegabytes = sizeof(void*) >= 8 ? std::uint64_t{1} << 20 : 2048;

enum BoundProbe : int { BoundMiss = 0, BoundCutAlpha = 1, BoundCutBeta = 2, BoundNoNull = 3 };

// The entries per table a request of so many megabytes for both tables gets: the largest power of
// two whose two tables fit, the request held to SmallestHashMegabytes..LargestHashMegabytes.
std::uint64_t hashEntriesFor(std::uint64_t megabytes);
// The megabytes both tables of so many entries take.
constexpr std::uint64_t hashMegabytesOf(std::uint64_t entries) { return 2 * entries * sizeof(std::uint64_t) >> 20; }
// Sizes both tables as hashEntriesFor(megabytes) says and returns the entries per table in use:
// another number only when the system could not give the memory, and then the tables stay as
// they were (the default ones, if none were set up yet). The old tables' memory goes back to the
// system; the new tables come back empty, their pages already in memory once prepareHashTables
// has run, so that no search pays for them (before that the memory is only mapped). An unchanged
// size keeps the entries. Not for use during a search; helpers still leaving one are waited for.
std::uint64_t setHashSize(std::uint64_t megabytes);
// Brings the tables' pages into memory, at the size set (the default when none was): for the
// first search, and for the front end's first wait for the engine. Does nothing once done.
void prepareHashTables();
// Empties both tables, writing only the parts that stores have touched since the last clear; the
// tables are prepared first. Not for use during a search; helpers still leaving one are waited
// for.
void clearHashTables();
std::uint64_t boundKey(const BoardState& board, int side, int depth);

namespace hashtable_detail {

inline constexpr std::uint64_t ScoreBits = 0xFFFF;
inline constexpr std::uint64_t UpperBoundBit = 0x10000;
inline constexpr int ScoreOffset = 32768;
// A move word has 22 bits.
inline constexpr std::uint64_t MoveBits = 0x3FFFFF;

// An entry keeps its data in its low bits and, as its check bits, the key bits above both the
// index and the data field. From the default size up the index is the wider, and a match is a
// match of the whole key. A smaller table checks at least the key bits above the data field
// (17-63 for a bound, 22-63 for a move), always more than the 41 of the default size, and leaves
// the key bits between its index and the data field unchecked.
inline std::uint64_t boundDataBits() { return engine.tables.indexMask | UpperBoundBit | ScoreBits; }
inline std::uint64_t moveDataBits() { return engine.tables.indexMask | MoveBits; }

// Every search thread reads and writes the tables. A word is read and written whole (relaxed
// order is enough: an entry is checked against its key and its move against the position, so one
// from another thread, or a stale one, can never mislead the search). A standard library without
// std::atomic_ref gets the same from the compiler's atomic built-ins.
inline std::uint64_t loadWord(std::uint64_t& word) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<std::uint64_t>(word).load(std::memory_order_relaxed);
#else
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
#endif
}
inline void storeWord(std::uint64_t& word, std::uint64_t value) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
#else
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
#endif
}
inline void setWordBits(std::uint64_t& word, std::uint64_t bits) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<std::uint64_t>(word).fetch_or(bits, std::memory_order_relaxed);
#else
    __atomic_fetch_or(&word, bits, __ATOMIC_RELAXED);
#endif
}

inline std::uint64_t loadEntry(std::uint64_t* table, std::uint64_t index) { return loadWord(table[index]); }
inline void storeEntry(std::uint64_t* table, std::uint64_t index, std::uint64_t entry) {
    storeWord(table[index], entry);
}

// The chunk's bit is written once after each clear; every other store only reads it.
inline void markUsed(std::uint64_t* used, std::uint64_t index) {
    const std::uint64_t chunk = index >> engine.tables.usedChunkShift;
    const std::uint64_t bit = std::uint64_t{1} << (chunk & 63);
    std::uint64_t& word = used[chunk >> 6];
    if ((loadWord(word) & bit) == 0) setWordBits(word, bit);
}

inline void storeBound(std::uint64_t key, std::uint64_t data) {
    const std::uint64_t index = key & engine.tables.indexMask;
    markUsed(engine.tables.boundUsed, index);
    storeEntry(engine.tables.bound, index, (key & ~boundDataBits()) | data);
}

}  // namespace hashtable_detail

inline BoundProbe probeBound(std::uint64_t key, int alpha, int beta) {
    using namespace hashtable_detail;
    const std::uint64_t entry = loadEntry(engine.tables.bound, key & engine.tables.indexMask);
    if (((entry ^ key) & ~boundDataBits()) != 0) return BoundMiss;
    const int score = static_cast<int>(entry & ScoreBits) - ScoreOffset;
    if (entry & UpperBoundBit) return alpha >= score ? BoundCutAlpha : BoundNoNull;
    return score >= beta ? BoundCutBeta : BoundMiss;
}

inline void storeLowerBound(std::uint64_t key, int score) {
    hashtable_detail::storeBound(key, static_cast<std::uint64_t>(score + hashtable_detail::ScoreOffset));
}

inline void storeUpperBound(std::uint64_t key, int score) {
    hashtable_detail::storeBound(key, hashtable_detail::UpperBoundBit |
                                          static_cast<std::uint64_t>(score + hashtable_detail::ScoreOffset));
}

inline int probeMove(std::uint64_t key) {
    const std::uint64_t entry = hashtable_detail::loadEntry(engine.tables.move, key & engine.tables.indexMask);
    const std::uint64_t data = hashtable_detail::moveDataBits();
    if (((entry ^ key) & ~data) != 0) return 0;
    return static_cast<int>(entry & data);
}

inline void storeMove(std::uint64_t key, int move) {
    const std::uint64_t index = key & engine.tables.indexMask;
    hashtable_detail::markUsed(engine.tables.moveUsed, index);
    const std::uint64_t data = hashtable_detail::moveDataBits();
    hashtable_detail::storeEntry(engine.tables.move, index, (key & ~data) | (static_cast<std::uint64_t>(move) & data));
}

// Whether the move slot of a key is empty or holds that key's entry: a store there replaces no
// other position's move.
inline bool moveSlotFree(std::uint64_t key) {
    const std::uint64_t entry = hashtable_detail::loadEntry(engine.tables.move, key & engine.tables.indexMask);
    return entry == 0 || ((entry ^ key) & ~hashtable_detail::moveDataBits()) == 0;
}

// Starts loading the slot of a key that is about to be probed; changes nothing.
inline void prefetchBound(std::uint64_t key) {
#if defined(__GNUC__)
    __builtin_prefetch(&engine.tables.bound[key & engine.tables.indexMask]);
#else
    (void)key;
#endif
}
inline void prefetchMove(std::uint64_t key) {
#if defined(__GNUC__)
    __builtin_prefetch(&engine.tables.move[key & engine.tables.indexMask]);
#else
    (void)key;
#endif
}
