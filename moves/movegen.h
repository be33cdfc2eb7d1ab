// SPDX-License-Identifier: GPL-3.0-or-later
// Legal move generation: all moves, the tactical moves, and the evasions of a check.
#pragma once

#include "board/position.h"
#include "board/types.h"

inline constexpr int MaxPly = 64;
inline constexpr int MaxMoves = 256;

int pieceKindAt(const BoardState& board, Square sq);
void addMoves(const BoardState& board, Move base, Bitboard targets, Move* list, int& count);
void addCapturesAndQuiets(const BoardState& board, Move base, Bitboard captures, Bitboard quiets, Move* list,
                          int& count);
void addPromotions(const BoardState& board, Square from, int side, Bitboard captures, Bitboard pushes, Move* list,
                   int& count);

// Both return 0 when not in check, else the evasion generator's result (1, or the number of
// checkers in a double check). The moves land in list (room for MaxMoves), their number in count.
int generateMoves(const BoardState& board, Bitboard checkers, int side, Move* list, int& count);
int generateCaptures(const BoardState& board, Bitboard checkers, int side, Move* list, int& count);
// The castling moves of side, which is not in check, as generateMoves lists them (at most two, into
// list); returns their number.
int generateCastling(const BoardState& board, int side, Move* list);
// The length of the list generateMoves would write, counted without writing it; with the
// processor's population count instruction where the processor has one.
int countMoves(const BoardState& board, Bitboard checkers, int side);
// The same count in portable arithmetic, as processors without the instruction get it.
int countMovesPortably(const BoardState& board, Bitboard checkers, int side);
int generateEvasions(const BoardState& board, Bitboard checkers, Bitboard notPinned, int side, Square k, Move* list,
                     int& count);

// Whether a move word from elsewhere (the search's move table) could be the generator's for side
// here: the right piece on its origin, the captured kind on its target, a reachable target, a
// castling right with a free and safe path. It does not test whether the move leaves the own king
// attacked; a caller that makes it tests that. A table entry is trusted by its key; this keeps a
// key collision from ever making the board inconsistent.
bool tableMoveFits(const BoardState& board, Move move, int side, Bitboard checkers);
