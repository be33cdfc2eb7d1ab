// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a position from FEN text into the board.
#pragma once

#include "board/position.h"

inline constexpr const char* StartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// How castling rights are read. Standard chess: K, Q, k, q need the king on e1 or e8 and the rook
// in its corner. Chess960: K and Q (k and q) name the outermost rook on that side of the king on
// its first rank, and a file letter (X-FEN and Shredder-FEN, such as HAha) names the rook on that
// file, upper case for White.
enum CastlingRules : int { StandardCastling = 0, Chess960Castling = 1 };

// Replaces the whole position by the one the text describes. Lenient: never fails, keeps every
// square inside the board, drops castling rights that the placement cannot support (so that a
// king and its rook always stand where a right says) and keeps an en-passant target only where a
// pawn stands beyond it with both squares behind it empty. Leaves the key history alone.
void readFen(BoardState& board, const char* text, int rules = StandardCastling);

// Characters writeFen needs at most, the zero included.
inline constexpr int FenTextSize = 96;
// The position as FEN text into out, castling rights in X-FEN: K, Q, k, q for a right whose rook
// is the outermost on its side of the king (all a standard position ever has), the rook's file
// letter otherwise. Returns out.
char* writeFen(const BoardState& board, char (&out)[FenTextSize]);
