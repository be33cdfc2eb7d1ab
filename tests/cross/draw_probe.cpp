// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the book's random numbers for a few fixed seeds, one line per seed, so that a script can
// compare them between builds. A Windows build also draws from its own C library's rand() after
// srand() with the same seed and reports any number where the two part.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/bookdraw.h"

int main() {
    const std::uint32_t seeds[] = {0u, 1u, 12345u, 1718000000u, 2147483648u, 4294967295u};
    int parted = 0;
    for (const std::uint32_t seed : seeds) {
        BookDraw draw;
        seedBookDraw(draw, seed);
#ifdef _WIN32
        std::srand(seed);
#endif
        std::printf("%lu:", static_cast<unsigned long>(seed));
        for (int i = 0; i < 16; ++i) {
            const int number = nextBookDraw(draw);
            std::printf(" %d", number);
#ifdef _WIN32
            const int library = std::rand();
            if (library != number) {
                std::printf(" (C library: %d)", library);
                parted = 1;
            }
#endif
        }
        std::printf("\n");
    }
    return parted;
}
