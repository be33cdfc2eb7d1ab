// SPDX-License-Identifier: GPL-3.0-or-later
// Setting up a position from FEN text, checked against what the rules let a game reach.
#pragma once

#include "board/fen.h"
#include "board/position.h"

// Reads the position from FEN text, drops an en-passant target that only a double step played
// while the side to move stood in check could have left, and records the position's key at its
// ply so that it counts for repetitions. Never fails; whether the result can be played is
// positionIsPlayable's question. Castling rights are read by the given CastlingRules.
void setPosition(BoardState& board, const char* text, int rules = StandardCastling);

// 1 when the position can be played without corrupting state: exactly one king per side, material
// a game can reach, no pawn on rank 1 or 8, and the side not to move not in check. 0 otherwise.
int positionIsPlayable(const BoardState& board);
