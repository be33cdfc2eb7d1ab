// Playing a game move, and telling whether it ended the game.
#pragma once

#include "board/types.h"

enum GameResult : int {
    GameGoesOn = 0,
    DrawByRepetition = 1,
    DrawByFiftyMoves = 2,
    DrawByMaterial = 3,
    DrawByStalemate = 4,
    WhiteMated = 5,
    BlackMated = 6,
};

int playGameMove(Move move);
int detectDraw(std::uint64_t key, int count);
int countBits(Bitboard b);
