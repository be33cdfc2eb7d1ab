// SPDX-License-Identifier: GPL-3.0-or-later
// When two positions are the same for the game: the same placement, side to move and castling
// rights, and the same en-passant target where a capture could use it (front ends write the
// target after every double step, or only when a capture can take it; both mean one position).
#pragma once

#include <cstdint>

#include "board/position.h"

// The en-passant target of the position with side to move, where a legal capture uses it; else 0.
int usableEnPassant(const BoardState& board, int side);

// A key that two positions share exactly when they are the same for the game (as far as keys of
// this width tell positions apart).
std::uint64_t samePositionKey(const BoardState& board, int side);
