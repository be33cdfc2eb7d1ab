// SPDX-License-Identifier: GPL-3.0-or-later
// What many tests need: positions by FEN, moves by their coordinate text, playing lines of move
// texts as game moves, captured output, and the game settings put back after a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"

namespace support {

// A move of the game's position in coordinates; in Chess960 castling is the king taking its rook.
inline std::string text(Move move) {
    char out[6];
    return moveTextOn(gameBoard, move, settings.chess960 ? CastleAsKingTakesRook : CastleAsKingMove, out);
}

// The legal move of the game's side to move whose coordinate text is given; 0 when there is none.
inline Move moveByText(const std::string& name) {
    const int side = gameBoard.sideToMove;
    Move list[MaxMoves];
    int count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, side), side, list, count);
    for (int i = 0; i < count; ++i) {
        if (text(list[i]) == name) return list[i];
    }
    return 0;
}

// Sets up a game from FEN (the start position for ""), which must be playable.
inline void setUp(const char* fen) {
    ASSERT_TRUE(setUpGame(fen[0] != '\0' ? fen : StartPositionFen)) << fen;
}

struct PlayedLine {
    std::vector<int> codes;  // the game-move code of each text, -1 for a text that names no legal move
    std::string refused;     // the first text that named no legal move, if any
};

// Sets up fen (the start position when empty) and plays the move texts one after the other as
// game moves, as the front end would send them.
inline PlayedLine playLine(const char* fen, const std::vector<std::string>& texts) {
    setUpGame(fen[0] != '\0' ? fen : StartPositionFen);
    PlayedLine played;
    for (const std::string& t : texts) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", t.c_str());
        Move move = 0;
        if (lookupTextMove(buffer, move) != TextLegal) {
            played.codes.push_back(-1);
            if (played.refused.empty()) played.refused = t;
            continue;
        }
        played.codes.push_back(playGameMove(move));
    }
    return played;
}

struct Output {
    std::string out;
    std::string err;
};

// Runs f and returns what it printed on standard output and standard error.
template <class F>
Output captured(F&& f) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    f();
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// The game settings as a test found them, put back when it ends; the test itself starts from the
// settings a fresh engine has after start-up with a book (it plays Black).
struct SettingsGuard {
    GameSettings saved = settings;
    int playable = game.positionPlayable;
    SettingsGuard() {
        settings = GameSettings{};
        settings.engineSide = Black;
        game.positionPlayable = 1;
    }
    ~SettingsGuard() {
        settings = saved;
        game.positionPlayable = playable;
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;
};

}  // namespace support
