// SPDX-License-Identifier: GPL-3.0-or-later
// The random numbers of the book's choice. They follow the sequence of the Windows C library's
// rand() on every build (seed, then each number from 0 to 32767), so that every build draws the
// same book game for the same seed; the C library of another system would draw other numbers.
#pragma once

#include <cstdint>

inline constexpr int BookDrawMax = 32767;

struct BookDraw {
    std::uint32_t state = 1;  // as the C library starts before any seed
};

// The draw the book's choice takes its numbers from.
extern BookDraw bookDraw;

void seedBookDraw(BookDraw& draw, std::uint32_t seed);

// The next number of the sequence, from 0 to BookDrawMax.
int nextBookDraw(BookDraw& draw);
