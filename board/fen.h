// Setting up a position from FEN text, and checking that a set-up position is playable.
#pragma once

inline constexpr const char* StartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Replaces the whole position by the one the text describes. Lenient: never fails, keeps every
// square inside the board, and drops castling rights or an en-passant target that the placement
// cannot support. Records the set-up position's key at its ply and switches the book off.
void setPosition(const char* text);

// 1 when the position can be played without corrupting state: exactly one king per side, no pawn
// on rank 1 or 8, and the side not to move not in check. 0 otherwise.
int positionIsPlayable();
