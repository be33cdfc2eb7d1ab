// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: move text. The first byte picks a position and, by its top bit, the exact reading
// in place of the lenient one; every further line is looked up as a move the front end sent. A lookup never changes the position, finds only generated moves, and
// never writes beyond the line it was given; a found move is then played as a game move.
#include "game/movetext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/tables.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/settings.h"
#include "tools/fuzz/checks.h"

using fuzzcheck::require;

namespace {

using fuzzcheck::moveCount;
using fuzzcheck::moveStack;

constexpr const char* Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1",
    // Chess960 set-ups, read when the first byte asks for Chess960.
    "1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1",
};
constexpr std::size_t StandardPositions = 6;

// The reader's line: what fits, then a guard the lookup must leave alone.
constexpr int LineSize = 255;
constexpr char Guard = '\x5a';

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildStaticTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte: the reading (bit 7), Chess960 (bit 6) and the position.
    settings.chess960 = (data[0] & 0x40) != 0;
    const std::size_t positions = settings.chess960 ? sizeof Positions / sizeof Positions[0] : StandardPositions;
    require(setUpGame(Positions[(data[0] & 0x3F) % positions]) == 1, "the fixture is playable");
    std::size_t at = 1;
    while (at < size) {
        char line[LineSize + 8];
        std::memset(line, Guard, sizeof line);
        int length = 0;
        while (at < size && data[at] != '\n') {
            if (length < LineSize - 1) line[length++] = static_cast<char>(data[at]);
            ++at;
        }
        if (at < size) {
            if (length < LineSize - 1) line[length++] = '\n';
            ++at;
        }
        line[length] = '\0';

        const BoardState before = gameBoard;
        Move move = 0;
        const int status = lookupTextMove(line, move, (data[0] & 0x80) != 0 ? ExactReading : LenientReading);
        for (int i = LineSize; i < LineSize + 8; ++i) require(line[i] == Guard, "the lookup stays inside its line");
        require(fuzzcheck::sameState(gameBoard, before), "a lookup changes nothing");
        require((status == TextLegal) == (move != 0), "a move is found exactly when the text is legal");
        if (status != TextLegal) continue;
        const int side = gameBoard.sideToMove;
        generateMoves(gameBoard, checkersOf(gameBoard, side), side, moveStack[0], moveCount[0]);
        bool listed = false;
        for (int i = 0; i < moveCount[0]; ++i) listed = listed || moveStack[0][i] == move;
        require(listed, "a found move is a generated move");
        if (playGameMove(move) != GameGoesOn) return 0;
        fuzzcheck::boardConsistent();
    }
    return 0;
}
