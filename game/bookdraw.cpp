// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/bookdraw.h"

BookDraw bookDraw;

void seedBookDraw(BookDraw& draw, std::uint32_t seed) { draw.state = seed; }

int nextBookDraw(BookDraw& draw) {
    // A linear congruential step modulo 2^32; the number is bits 16 to 30 of the new state.
    draw.state = draw.state * 214013u + 2531011u;
    return static_cast<int>(draw.state >> 16 & BookDrawMax);
}
