// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a position from FEN text into the board.
#pragma once

#include "board/position.h"

inline constexpr const char* StartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Replaces the whole position by the one the text describes. Lenient: never fails, keeps every
// square inside the board, drops castling rights that the placement cannot support and keeps an
// en-passant target only where a pawn stands beyond it with both squares behind it empty. Leaves
// the key history alone.
void readFen(BoardState& board, const char* text);
