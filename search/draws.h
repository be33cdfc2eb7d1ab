// SPDX-License-Identifier: GPL-3.0-or-later
// The draw rules, for the search tree and for the game: repetition since the last capture or pawn
// move, the fifty-move rule, and material that has run out. The tree and the game read the same
// counters and history; they differ in how many repetitions count and in how little material is
// a draw: the tree scores every bare-minor ending as drawn, the game announces only endings in
// which no mate is possible.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/tables.h"
#include "moves/makemove.h"

enum DrawRule : int { NoDraw = 0, DrawByRepetition = 1, DrawByFiftyMoves = 2, DrawByMaterial = 3 };

// Within this many plies of a capture or pawn move only the material can have changed the verdict;
// no position can have repeated yet.
inline constexpr int FreshMaterialPlies = 3;

// Whether key stood at least count times among the earlier positions with the same side to move
// since the last capture or pawn move, for a position at the given plyClock. The history holds
// nothing below index 0, whatever the fifty clock says (a set-up position may carry a large one).
// Every other entry belongs to the other side, whose keys carry the other side's key: only the
// entries an even number of plies back can match.
inline bool repeatedAt(const BoardState& board, std::uint64_t key, int count, int clock) {
    const int ply = plyIndexOf(clock);
    int lowest = ply - fiftyClockOf(clock);
    if (lowest < 0) lowest = 0;
    int seen = 0;
    for (int i = ply - 2; i >= lowest; i -= 2) {
        if (board.keyHistory[i] == key && ++seen >= count) return true;
    }
    return false;
}
inline bool repeated(const BoardState& board, std::uint64_t key, int count) {
    return repeatedAt(board, key, count, board.plyClock);
}

// No pawn, rook or queen, and at most one piece besides each king: the tree's own reading of a
// drawn ending, which also covers endings in which a mate can still be forced by a blunder.
// The same for the position without the pieces on the given squares (what a capture takes off).
inline bool bareMinorPiecesWithout(const BoardState& board, Bitboard taken) {
    if (((board.kindBoards[Pawn] | board.kindBoards[Rook] | board.kindBoards[Queen]) & ~taken) != 0) return false;
    return popCount(board.sideBoards[White] & ~taken) <= 2 && popCount(board.sideBoards[Black] & ~taken) <= 2;
}
inline bool bareMinorPieces(const BoardState& board) { return bareMinorPiecesWithout(board, 0); }

inline constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;  // a1 is dark

// Neither side can mate by any sequence of legal moves: bare kings, a lone knight or bishop against
// a bare king, or bishops alone, all on squares of one colour. This is the only material the game
// announces as a draw; a front end refuses the claim anywhere a mate can still happen.
inline bool noMatePossible(const BoardState& board) {
    if ((board.kindBoards[Pawn] | board.kindBoards[Rook] | board.kindBoards[Queen]) != 0) return false;
    const Bitboard bishops = board.kindBoards[Bishop];
    if (popCount(board.kindBoards[Knight] | bishops) <= 1) return true;
    if (board.kindBoards[Knight] != 0) return false;
    return (bishops & DarkSquares) == 0 || (bishops & ~DarkSquares) == 0;
}

// The search's rule: one earlier occurrence is enough.
inline bool drawnInTree(const BoardState& board, std::uint64_t key) {
    const int fifty = fiftyClockOf(board.plyClock);
    if (fifty <= FreshMaterialPlies) return bareMinorPieces(board);
    if (fifty >= FiftyMoveLimit) return true;
    return repeated(board, key, 1);
}

// What drawnInTree would say in the position side's plain move leads to, without making it.
inline bool drawnInTreeAfter(const BoardState& board, Move move, int side) {
    const int captured = moveCaptured(move);
    int clock = board.plyClock + PlyClockStep;
    if (captured != NoPiece || movePiece(move) == Pawn) clock &= PlyIndexMask;
    const int fifty = fiftyClockOf(clock);
    // A plain move changes what is left only by its capture.
    if (fifty <= FreshMaterialPlies)
        return bareMinorPiecesWithout(board, captured != NoPiece ? squareBit[moveTo(move)] : 0);
    if (fifty >= FiftyMoveLimit) return true;
    const KeysAfterMove after = keysAfterMove(board, move, side);
    return repeatedAt(board, after.positionKey ^ zobristKeys[stateKeyIndex(side ^ 1, after.stateFlags)], 1, clock);
}

// The game's rule for the position just reached, whose key is key; count earlier occurrences make a
// repetition (2 for the third occurrence). Returns a DrawRule.
inline int detectDraw(const BoardState& board, std::uint64_t key, int count) {
    const int fifty = fiftyClockOf(board.plyClock);
    if (fifty <= FreshMaterialPlies) return noMatePossible(board) ? DrawByMaterial : NoDraw;
    if (fifty >= FiftyMoveLimit) return DrawByFiftyMoves;
    return repeated(board, key, count) ? DrawByRepetition : NoDraw;
}
