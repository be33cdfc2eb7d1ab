// SPDX-License-Identifier: GPL-3.0-or-later
// The capture search below the horizon, and the static score it stands on.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

inline constexpr int victimOrderKey[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};

// Margin within which the positional score may still move a side across the window: a node
// whose material is this far above beta returns beta without evaluating.
inline constexpr int LazyMargin = 200;

inline int sideMaterial(const BoardState& board, int side) {
    return side == White ? board.materialBalance : -board.materialBalance;
}

struct SearchState;

// Side-relative material plus the positional evaluation.
int staticScore(SearchState& s, int side);
// The shared body of a quiescence node and of a main-search node at depth 0 (no ply-63 cut).
int quiescenceBody(SearchState& s, Bitboard checkers, int side, int ply, int alpha, int beta);
int quiescenceSearch(SearchState& s, Bitboard checkers, int side, int ply, int alpha, int beta);
