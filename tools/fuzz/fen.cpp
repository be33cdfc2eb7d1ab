// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: setting up a game from FEN text, as standard chess or as Chess960 (an input of odd
// length). Whatever the text, the position record agrees with itself; a position called playable
// generates only legal moves, plays a few of them as game moves and takes them all back to
// exactly the set-up position, and its FEN as the engine writes it (X-FEN) reads back as itself
// after every move.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "board/tables.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/settings.h"
#include "moves/setup.h"
#include "tools/fuzz/checks.h"

using fuzzcheck::moveCount;
using fuzzcheck::moveStack;

using fuzzcheck::require;

namespace {

BoardState readBack;

// The position written as FEN and read again by the same rules is the same position, castling
// rooks included (the counters are left out: the reader holds them to what a set-up may claim).
void writtenFenReadsBack() {
    char written[FenTextSize];
    writeFen(gameBoard, written);
    setPosition(readBack, written, settings.chess960 ? Chess960Castling : StandardCastling);
    BoardState& a = readBack;
    const BoardState& b = gameBoard;
    const bool same = std::memcmp(a.kindBoards, b.kindBoards, sizeof a.kindBoards) == 0 &&
                      std::memcmp(a.sideBoards, b.sideBoards, sizeof a.sideBoards) == 0 &&
                      a.kingSquare[0] == b.kingSquare[0] && a.kingSquare[1] == b.kingSquare[1] &&
                      a.sideToMove == b.sideToMove && a.stateFlags == b.stateFlags && a.positionKey == b.positionKey;
    require(same && a.castling.needsChess960 == 0, "the written FEN reads back as the position");
    for (int i = 0; i < 4; ++i) {
        const int right = castlingRight(i & 1, i < 2);
        require((gameBoard.stateFlags & right) == 0 ||
                    readBack.castling.rookSquare[i] == gameBoard.castling.rookSquare[i],
                "every right reads back with its rook");
    }
}

}  // namespace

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

    settings.chess960 = static_cast<int>(size & 1);
    const int playable = setUpGame(text);
    fuzzcheck::boardConsistent();
    if (!playable) return 0;
    writtenFenReadsBack();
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
        writtenFenReadsBack();
    }
    for (int i = 0; i < played; ++i) require(takeBackGameMove() == 1, "every game move can be taken back");
    require(takeBackGameMove() == 0, "nothing before the set-up position can be taken back");
    require(fuzzcheck::sameState(gameBoard, setUp), "taking every move back restores the set-up position");
    return 0;
}
