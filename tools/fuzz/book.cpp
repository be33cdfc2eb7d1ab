// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the opening-book loader. Any bytes, written as a book file, must load
// without reaching outside the book's tables, and the book they give must stay consistent while a
// game follows it: every live game has played exactly the moves of the game so far and has a next
// move, and the counts match the games' sides. A broken rule aborts, which the fuzzer reports.
//
// The loader reads a file by its name, so each input is written to one scratch file in TMPDIR
// (/tmp when it is not set). The file is unlinked as soon as it is made and read through
// /proc/self/fd: nothing is left behind however the run ends, a crash included.
#include "game/book.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "game/bookdraw.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "tools/fuzz/checks.h"

namespace {

using fuzzcheck::moveCount;
using fuzzcheck::moveStack;

int bookFd = -1;
char bookPath[64];

void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "book rule broken: %s\n", rule);
        std::abort();
    }
}

void checkCounts() {
    int counted[3] = {0, 0, 0};
    for (int game = 0; game < BookGames; ++game) {
        require(book.bookGameSide[game] >= 0 && book.bookGameSide[game] <= 2, "side is 0, 1 or 2");
        ++counted[book.bookGameSide[game]];
    }
    require(counted[White] == book.bookGameCount[White], "White count matches");
    require(counted[Black] == book.bookGameCount[Black], "Black count matches");
}

// Every live game matches the moves played so far and has a move for the next ply.
void checkLiveGames(const Move* played, int plies) {
    for (int game = 0; game < BookGames; ++game) {
        if (book.bookGameSide[game] == 2) continue;
        require(plies < BookPlies, "no live game past the book's plies");
        for (int ply = 0; ply < plies; ++ply) {
            require(book.bookMoves[game][ply] == played[ply], "live game matches the moves played");
        }
        require(plies == 0 || book.bookMoves[game][plies] != 0, "live game has a next move");
    }
}

int isLegal(Move move) {
    const int side = gameBoard.sideToMove;
    generateMoves(gameBoard, attackersOf(gameBoard, gameBoard.kingSquare[side], side), side, moveStack[0],
                  moveCount[0]);
    for (int i = 0; i < moveCount[0]; ++i) {
        if (moveStack[0][i] == move) return 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildStaticTables();
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    char name[4096];
    if (std::snprintf(name, sizeof name, "%s/kestrove-fuzz-book-XXXXXX", folder) >= static_cast<int>(sizeof name)) {
        std::fprintf(stderr, "book fuzzer: TMPDIR is too long: %s\n", folder);
        std::exit(1);
    }
    bookFd = mkstemp(name);
    if (bookFd < 0) {
        std::fprintf(stderr, "book fuzzer: cannot make a scratch file in %s: %s\n", folder, std::strerror(errno));
        std::exit(1);
    }
    unlink(name);
    std::snprintf(bookPath, sizeof bookPath, "/proc/self/fd/%d", bookFd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(bookFd, 0) != 0) return 0;
    for (std::size_t written = 0; written < size;) {
        const ssize_t count = pwrite(bookFd, data + written, size - written, static_cast<off_t>(written));
        if (count <= 0) return 0;
        written += static_cast<std::size_t>(count);
    }

    const int recorded = game.length;
    loadBookFrom(bookPath, nullptr);
    checkCounts();
    require(book.bookInUse == (book.bookGameCount[White] + book.bookGameCount[Black] > 0 ? 1 : 0), "in use when games were read");
    require(game.length == recorded, "loading leaves the game record alone");
    require(plyIndexOf(gameBoard.plyClock) == 0 && gameBoard.sideToMove == White, "start position after loading");
    checkLiveGames(nullptr, 0);

    // Follow the book for both sides: the choice for the side to move while it has games, else
    // the next move of the first live game of the other side, as an opponent in book would play.
    seedBookDraw(bookDraw, static_cast<std::uint32_t>(size));
    Move played[BookPlies + 1] = {};
    for (int ply = 0; book.bookInUse && ply <= BookPlies; ++ply) {
        if (book.bookGameCount[White] + book.bookGameCount[Black] == 0) break;
        const int side = gameBoard.sideToMove;
        Move move = 0;
        if (book.bookGameCount[side] > 0) {
            move = chooseBookMove();
        } else {
            for (int game = 0; game < BookGames && move == 0; ++game) {
                if (book.bookGameSide[game] == (side ^ 1)) move = book.bookMoves[game][ply];
            }
        }
        if (move == 0) {
            require(ply == 0, "only a game's first slot may be empty while it is live");
            break;
        }
        require(isLegal(move), "a book move is legal where it is played");
        played[ply] = move;
        playGameMove(move);
        checkCounts();
        checkLiveGames(played, ply + 1);
    }
    return 0;
}
