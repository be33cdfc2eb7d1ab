// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: setting up a game from FEN text. Whatever the text, the position record agrees with
// itself; a position called playable generates only legal moves, plays a few of them as game
// moves and takes them all back to exactly the set-up position.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/tables.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "tools/fuzz/checks.h"

using fuzzcheck::moveCount;
using fuzzcheck::moveStack;

using fuzzcheck::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildStaticTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text a front end's set-up line can carry, zero-terminated.
    char text[512];
    const std::size_t length = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, length);
    text[length] = '\0';

    const int playable = setUpGame(text);
    fuzzcheck::boardConsistent();
    if (!playable) return 0;
    require(gameBoard.keyHistory[plyIndexOf(gameBoard.plyClock)] == searchKey(gameBoard),
            "the set-up position is recorded");
    const BoardState setUp = gameBoard;

    fuzzcheck::Chooser chooser{size};
    for (std::size_t i = 0; i < length; ++i) chooser.state = chooser.state * 31 + static_cast<unsigned char>(text[i]);
    int played = 0;
    for (; played < 12; ++played) {
        fuzzcheck::movesSound();
        if (moveCount[0] == 0) break;
        const Move move = moveStack[0][chooser.next(static_cast<unsigned>(moveCount[0]))];
        playGameMove(move);
        fuzzcheck::boardConsistent();
    }
    for (int i = 0; i < played; ++i) require(takeBackGameMove() == 1, "every game move can be taken back");
    require(takeBackGameMove() == 0, "nothing before the set-up position can be taken back");
    require(fuzzcheck::sameState(gameBoard, setUp), "taking every move back restores the set-up position");
    return 0;
}
