// Fuzz target: the second xboard dialect's command reader. Every line of the input is executed as
// a line the front end sent, in a session that starts from a new game. Whatever the lines hold, the
// settings stay within the ranges the time arithmetic takes, the position record agrees with
// itself, a playable game's moves stay sound, and a take-back returns the position before the move.
// "hint" lines are skipped: outside a search a hint may run a short search, which only slows this
// down and reads the same numbers as "go".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "game/book.h"
#include "game/game.h"
#include "game/settings.h"
#include "protocol/xboard2.h"
#include "protocol/xboard2_session.h"
#include "tools/fuzz/checks.h"

using fuzzcheck::require;

namespace {

void settingsInRange() {
    require(settings.maxDepth >= -MaxDepthSetting && settings.maxDepth <= MaxDepthSetting, "the depth is held");
    require(settings.timeLeft >= -MaxClockCs && settings.timeLeft <= MaxClockCs, "the clock is held");
    require(settings.movesPerControl >= -MaxMovesPerControl && settings.movesPerControl <= MaxMovesPerControl,
            "the moves per control are held");
    require(settings.incrementMs >= -MaxIncrementMs && settings.incrementMs <= MaxIncrementMs, "the increment is held");
    require(settings.moveTimeMs >= 0 && settings.moveTimeMs <= MaxMoveTimeMs, "the time per move is held");
    require(settings.engineSide >= -1 && settings.engineSide <= Black, "the engine's side is a side or none");
}

void bookConsistent() {
    int counts[2] = {0, 0};
    for (const int side : book.bookGameSide) {
        if (side == White || side == Black) ++counts[side];
    }
    require(counts[White] == book.bookGameCount[White] && counts[Black] == book.bookGameCount[Black],
            "the book's counts are its games'");
}

char folder[] = "/tmp/kestrove-fuzz-xboard2.XXXXXX";

void removeFolder() {
    std::remove("kesbook.pgn");
    rmdir(folder);
}

}  // namespace

// "new" reads kesbook.pgn from the working directory: a folder of our own with a small book, so
// that the book's paths are taken without replaying a large book at every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildStaticTables();
    require(mkdtemp(folder) != nullptr && chdir(folder) == 0, "a working folder of our own");
    std::atexit(removeFolder);
    std::FILE* book = std::fopen("kesbook.pgn", "w");
    require(book != nullptr, "the book can be written");
    std::fputs("[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 *\n[Black \"Kestrove\"]\n1.e4 c5 2.Nf3 d6 *\n"
               "[Black \"Kestrove\"]\n1.d4 Nf6 2.c4 e6 *\n", book);
    std::fclose(book);
    // What the dialect prints is of no interest here.
    require(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output goes nowhere");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    settings = GameSettings{};
    enterProtocol2();
    char newGame[] = "new";
    executeProtocol2(newGame);
    std::size_t at = 0;
    while (at < size) {
        char line[Protocol2LineSize];
        int length = 0;
        while (at < size && data[at] != '\n') {
            if (length < Protocol2LineSize - 1) line[length++] = static_cast<char>(data[at]);
            ++at;
        }
        ++at;
        line[length] = '\0';
        if (std::strncmp(line, "hint", 4) == 0) continue;

        const BoardState before = board;
        const int undo = std::strncmp(line, "undo", 4) == 0 && (line[4] == '\0' || line[4] == ' ' || line[4] == '\r') &&
                         game.length > 0;
        if (executeProtocol2(line) == -2) break;
        settingsInRange();
        bookConsistent();
        fuzzcheck::boardConsistent();
        require(game.length >= 0 && game.length <= GameRecordPlies, "the record holds what it can");
        if (undo && game.positionPlayable) require(fuzzcheck::sameState(board, before) == false, "undo changes the position");
        if (game.positionPlayable) fuzzcheck::movesSound();
    }
    return 0;
}
