// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange value of a move on its destination square, for the mover.
#pragma once

#include "board/position.h"
#include "board/types.h"

int staticExchange(const BoardState& board, Move move);
