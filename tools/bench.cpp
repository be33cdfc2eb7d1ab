// SPDX-License-Identifier: GPL-3.0-or-later
// The bench as a program of its own, for the developers: the same run as the engine's "bench"
// argument, with the signature as its last line. --hash searches with tables of another size, for
// their speed; the signature is that of the default size.
#include <cstdio>
#include <cstring>

#include "game/bench.h"
#include "search/hashtable.h"

namespace {

// A whole number of MiB from 1 to the tables' largest size, in digits only; 0 for anything else.
unsigned long long readMegabytes(const char* text) {
    unsigned long long value = 0;
    if (text == nullptr || *text == '\0') return 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + static_cast<unsigned long long>(*c - '0');
        if (value > LargestHashMegabytes) return 0;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long hashMegabytes = 0;  // 0: the default tables
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: bench [--hash MB]\n"
                        "Searches a fixed set of positions to fixed depths, each from empty tables, and\n"
                        "prints per position and in total the nodes and the time. The last line, Bench: N,\n"
                        "is the search's signature at the default table size (--hash sets another, in MiB).\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--hash") == 0 || std::strncmp(argv[i], "--hash=", 7) == 0) {
            const char* value = argv[i][6] == '=' ? argv[i] + 7 : i + 1 < argc ? argv[++i] : nullptr;
            hashMegabytes = readMegabytes(value);
            if (hashMegabytes == 0) {
                std::fprintf(stderr, "bench: --hash needs a size in MiB from %llu to %llu, not '%s'\n",
                             static_cast<unsigned long long>(SmallestHashMegabytes),
                             static_cast<unsigned long long>(LargestHashMegabytes), value != nullptr ? value : "");
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "bench: unexpected argument '%s' (see bench --help)\n", argv[i]);
        return 2;
    }
    if (hashMegabytes > 0) {
        const std::uint64_t entries = setHashSize(hashMegabytes);
        if (entries != hashEntriesFor(hashMegabytes)) {
            std::fprintf(stderr, "bench: no memory for %llu MiB of tables\n", hashMegabytes);
            return 1;
        }
        std::printf("Hash: two tables of %llu entries, %llu MiB\n", static_cast<unsigned long long>(entries),
                    static_cast<unsigned long long>(hashMegabytesOf(entries)));
    }
    const BenchTotals totals = runBench(stdout, benchPositions, BenchPositionCount);
    return totals.failed ? 1 : 0;
}
