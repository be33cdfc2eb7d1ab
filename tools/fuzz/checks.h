// SPDX-License-Identifier: GPL-3.0-or-later
// Invariants the fuzz targets check after every step: a position record that agrees with itself,
// and generated moves that are legal and taken back exactly. A broken rule aborts with its name,
// which libFuzzer reports as a crash and keeps the input for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "game/gameboard.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace fuzzcheck {

// The lists the checks generate into, one per ply.
inline Move moveStack[MaxPly][MaxMoves];
inline int moveCount[MaxPly];

inline void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "rule broken: %s\n", rule);
        std::abort();
    }
}

// The bitboards, key and material agree with each other and with a recount from the squares.
inline void boardConsistent() {
    Bitboard all = 0;
    for (const Bitboard kind : gameBoard.kindBoards) {
        require((all & kind) == 0, "kind boards are disjoint");
        all |= kind;
    }
    require((gameBoard.sideBoards[White] & gameBoard.sideBoards[Black]) == 0, "side boards are disjoint");
    require(all == (gameBoard.sideBoards[White] | gameBoard.sideBoards[Black]),
            "kinds and sides cover the same squares");
    std::uint64_t key = 0;
    int material = 0;
    for (Square s = 0; s < 64; ++s) {
        for (int side = White; side <= Black; ++side) {
            if ((gameBoard.sideBoards[side] & squareBit[s]) == 0) continue;
            for (int k = 0; k < 8; ++k) {
                if ((gameBoard.kindBoards[k] & squareBit[s]) == 0) continue;
                key ^= zobristKeys[pieceKeyIndex(side, k, s)];
                if (k != King) material += side == White ? pieceValue[k] : -pieceValue[k];
            }
        }
    }
    require(key == gameBoard.positionKey, "the position key is the placement's");
    require(material == gameBoard.materialBalance, "the material balance is the placement's");
    require(gameBoard.plyClock >= 0, "the ply clock is not negative");
}

inline bool sameState(const BoardState& a, const BoardState& b) {
    return std::memcmp(a.kindBoards, b.kindBoards, sizeof a.kindBoards) == 0 &&
           std::memcmp(a.sideBoards, b.sideBoards, sizeof a.sideBoards) == 0 &&
           a.kingSquare[0] == b.kingSquare[0] && a.kingSquare[1] == b.kingSquare[1] && a.sideToMove == b.sideToMove &&
           a.stateFlags == b.stateFlags && a.plyClock == b.plyClock && a.positionKey == b.positionKey &&
           a.materialBalance == b.materialBalance;
}

// Every generated move of the side to move, all of them and the tactical ones, keeps its own king
// safe and is taken back exactly. Leaves the list of all moves in row 0.
inline void movesSound() {
    const int side = gameBoard.sideToMove;
    const Bitboard checkers = checkersOf(gameBoard, side);
    const BoardState before = gameBoard;
    generateCaptures(gameBoard, checkers, side, moveStack[1], moveCount[1]);
    generateMoves(gameBoard, checkers, side, moveStack[0], moveCount[0]);
    require(moveCount[0] <= MaxMoves && moveCount[1] <= moveCount[0], "the tactical moves are among all moves");
    for (int i = 0; i < moveCount[1]; ++i) {
        bool listed = false;
        for (int j = 0; j < moveCount[0]; ++j) listed = listed || moveStack[1][i] == moveStack[0][j];
        require(listed, "every tactical move is also generated among all moves");
    }
    for (int i = 0; i < moveCount[0]; ++i) {
        const Move m = moveStack[0][i];
        const MoveUndo saved = savedState(gameBoard);
        makeMove(gameBoard, m, side);
        require(!isAttacked(gameBoard, gameBoard.kingSquare[side], side), "a generated move leaves its own king safe");
        takeBack(gameBoard, m, side, saved);
        require(sameState(gameBoard, before), "a move is taken back exactly");
    }
}

// A small generator for choosing moves from the input, the same for the same bytes.
struct Chooser {
    std::uint64_t state;
    unsigned next(unsigned bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return bound == 0 ? 0 : static_cast<unsigned>((state >> 33) % bound);
    }
};

}  // namespace fuzzcheck
