// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book: the games of a PGN file in which a player tag names the engine, kept as the
// move words of their first plies. While the game follows one of them the engine plays its next
// move instead of searching.
#include "game/book.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "game/bookdraw.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "game/sameposition.h"
#include "game/settings.h"
#include "moves/makemove.h"
#include "moves/setup.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

// An empty book: no game slot holds a game, so the counts of zero are right before any load.
constexpr OpeningBook emptyBook() {
    OpeningBook empty{};
    for (int& side : empty.bookGameSide) side = NoEngineGame;
    return empty;
}

}  // namespace

OpeningBook book = emptyBook();

int bookAnswers() { return book.bookInUse && !settings.chess960; }

namespace {

constexpr int LineLimit = 254;  // characters of a line that are read
constexpr int TokenLimit = 63;  // characters of a token; a longer token is read in pieces

int isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads one line into line (zero-terminated, without its line end); returns 0 at end of file.
// Only the first LineLimit characters count and the rest of a longer line is skipped, so that no
// piece of it is mistaken for a tag or move line. cutToken tells whether the limit fell inside a
// token. Characters are read one at a time because a line may hold zero bytes.
int readBookLine(std::FILE* file, char (&line)[LineLimit + 1], int& cutToken) {
    cutToken = 0;
    int c = std::getc(file);
    if (c == EOF) {
        return 0;
    }
    int length = 0;
    int overlong = 0;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (length < LineLimit) {
            line[length++] = static_cast<char>(c);
        } else if (!overlong) {
            overlong = 1;
            cutToken = !isBlank(c) && !isBlank(static_cast<unsigned char>(line[length - 1]));
        }
    }
    line[length] = '\0';
    return 1;
}

// Drops the token the line limit cut, so that a cut move text ("O-O" of "O-O-O", "e8" of "e8=Q")
// can never stand for another move.
void dropCutToken(char* line) {
    int length = static_cast<int>(std::strlen(line));
    while (length > 0 && !isBlank(static_cast<unsigned char>(line[length - 1]))) {
        --length;
    }
    line[length] = '\0';
}

// The next blank-separated token of text from offset, at most TokenLimit characters; offset moves
// past what was read, so the rest of a longer token is the next token. Returns 0 when none is left.
int nextToken(const char* text, int& offset, char (&token)[TokenLimit + 1]) {
    int used = 0;
    if (std::sscanf(text + offset, "%63s%n", token, &used) != 1) {
        return 0;
    }
    offset += used;
    return 1;
}

// A tag line names the engine when its value starts with a double quote and the engine's name;
// the game is then one the engine played as Black for a Black tag, else as White.
void readTagLine(const char* line, int game) {
    char name[TokenLimit + 1];
    char value[TokenLimit + 1];
    if (std::sscanf(line, "%63s %63s", name, value) != 2) {
        return;
    }
    if (std::strncmp(value, "\"Kestrove", 8) == 0) {
        book.bookGameSide[game] = std::strncmp(name, "[Black", 6) == 0 ? Black : White;
    }
}

BookTextHook unresolvedHook = nullptr;

// The key of the position before each ply of the book's lines (samePositionKey), where the ply
// holds a move: what a set-up position is looked up by.
std::uint64_t positionKeys[BookGames][BookPlies];

// Resolves and plays one move text of a book line into slot. The move is made on the board as a
// game move would be, with the same upkeep of the search's ordering memory, but it enters no game
// record and ends no game. A text that names no legal move leaves the slot 0 and the board as it
// was; returns 0 then.
int playBookMove(char (&text)[TokenLimit + 1], int& slot) {
    Move move = 0;
    const int status = lookupTextMove(text, move);
    slot = move;
    if (status != TextLegal) {
        if (unresolvedHook != nullptr) unresolvedHook(text, status == TextIllegal);
        return 0;
    }
    BoardState& board = gameBoard;
    makeMove(board, move, board.sideToMove);
    board.sideToMove ^= 1;
    board.keyHistory[plyIndexOf(board.plyClock)] = searchKey(board);
    advanceSearchMemory(mainSearch().memory);
    return 1;
}

// Replays a move line such as "1.e4 e5 2.Nf3 Nc6 *" from the start position into the game's
// slots. The line ends at a result, at "*", at a move number with no move glued to it ("1.",
// "1-0"), after the last ply the book keeps, or at the first move text that does not resolve:
// the moves after a failed one belong to a position the board never reached.
void readMoveLine(const char* line, int game) {
    setPosition(gameBoard, StartPositionFen);
    int* slots = book.bookMoves[game];
    int ply = 0;
    int offset = 0;
    char first[TokenLimit + 1];
    char second[TokenLimit + 1];
    std::uint64_t* keys = positionKeys[game];
    while (ply < BookPlies) {
        if (!nextToken(line, offset, first) || first[0] < '1' || first[0] > '9') {
            break;
        }
        int haveSecond = nextToken(line, offset, second);
        char whiteText[TokenLimit + 1] = {};
        if (std::sscanf(first, "%*[^.].%63[^.]", whiteText) != 1) {
            break;
        }
        keys[ply] = samePositionKey(gameBoard, gameBoard.sideToMove);
        if (!playBookMove(whiteText, slots[ply])) {
            break;
        }
        ++ply;
        if (!haveSecond || second[0] == '*') {
            break;
        }
        keys[ply] = samePositionKey(gameBoard, gameBoard.sideToMove);
        if (!playBookMove(second, slots[ply])) {
            break;
        }
        ++ply;
    }
    if (ply < BookPlies) {
        slots[ply] = 0;
    }
}

}  // namespace

void loadBookFrom(const char* path, BookTextHook unresolved) {
    unresolvedHook = unresolved;
    book.bookInUse = 0;
    book.bookGameCount[White] = 0;
    book.bookGameCount[Black] = 0;
    for (int game = 0; game < BookGames; ++game) {
        book.bookGameSide[game] = NoEngineGame;
    }
    std::memset(book.bookMoves, 0, sizeof book.bookMoves);
    book.plyShift = 0;

    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file != nullptr) {
        char line[LineLimit + 1];
        int cutToken = 0;
        int game = 0;
        while (game < BookGames && readBookLine(file, line, cutToken)) {
            if (line[0] == '[') {
                readTagLine(line, game);
            } else if (line[0] == '1') {
                if (cutToken) {
                    dropCutToken(line);
                }
                readMoveLine(line, game);
                if (book.bookGameSide[game] != NoEngineGame) {
                    ++book.bookGameCount[book.bookGameSide[game]];
                }
                ++game;
            }
        }
        // Tags after the last move line name a game that has no moves: it is no book game.
        if (game < BookGames) {
            book.bookGameSide[game] = NoEngineGame;
        }
        std::fclose(file);
    }

    setPosition(gameBoard, StartPositionFen);
    unresolvedHook = nullptr;
    book.bookInUse = book.bookGameCount[White] > 0 || book.bookGameCount[Black] > 0;
    std::memcpy(book.loadedGameSide, book.bookGameSide, sizeof book.loadedGameSide);
}

int bookPlyOf(int plyClock) { return plyIndexOf(plyClock) + book.plyShift; }

Move chooseBookMove() {
    int side = gameBoard.sideToMove;
    int ply = bookPlyOf(gameBoard.plyClock);
    if ((side != White && side != Black) || book.bookGameCount[side] <= 0 || ply < 0 || ply >= BookPlies) {
        return 0;
    }
    int pick = nextBookDraw(bookDraw) % book.bookGameCount[side];
    for (int game = 0; game < BookGames; ++game) {
        if (book.bookGameSide[game] == side && pick-- == 0) {
            return book.bookMoves[game][ply];
        }
    }
    return 0;
}

void pruneBook(Move move) {
    // The move just made was ply p - 1; a game stays when it made the same move and has a ply p.
    int ply = bookPlyOf(gameBoard.plyClock);
    for (int game = 0; game < BookGames; ++game) {
        int side = book.bookGameSide[game];
        if (side == NoEngineGame) {
            continue;
        }
        int matches = ply >= 1 && ply < BookPlies && book.bookMoves[game][ply - 1] == move && book.bookMoves[game][ply] != 0;
        if (!matches) {
            --book.bookGameCount[side];
            book.bookGameSide[game] = NoEngineGame;
        }
    }
}

void matchBookToLine(const Move* moves, int count) {
    book.plyShift = 0;
    book.bookGameCount[White] = 0;
    book.bookGameCount[Black] = 0;
    for (int game = 0; game < BookGames; ++game) {
        int side = book.loadedGameSide[game];
        if (side != White && side != Black) {
            side = NoEngineGame;
        } else if (count < 0 || count >= BookPlies || book.bookMoves[game][count] == 0) {
            side = NoEngineGame;
        } else {
            for (int ply = 0; ply < count; ++ply) {
                if (book.bookMoves[game][ply] != moves[ply]) {
                    side = NoEngineGame;
                    break;
                }
            }
        }
        book.bookGameSide[game] = side;
        if (side != NoEngineGame) ++book.bookGameCount[side];
    }
    book.bookInUse = book.bookGameCount[White] > 0 || book.bookGameCount[Black] > 0;
}

namespace {

int isEngineGame(int side) { return side == White || side == Black; }

// The game's line reaches ply, holds a move there, and the position of the key stands before it.
int positionAt(int game, int ply, std::uint64_t key) {
    if (ply < 0 || ply >= BookPlies) return 0;
    for (int p = 0; p <= ply; ++p) {
        if (book.bookMoves[game][p] == 0) return 0;
    }
    return positionKeys[game][ply] == key;
}

// The first ply of the game's line before which the position of the key stands; -1 when none.
int firstPlyOf(int game, std::uint64_t key) {
    for (int ply = 0; ply < BookPlies && book.bookMoves[game][ply] != 0; ++ply) {
        if (positionKeys[game][ply] == key) return ply;
    }
    return -1;
}

}  // namespace

void matchBookToPosition(const BoardState& board) {
    const std::uint64_t key = samePositionKey(board, board.sideToMove);
    const int boardPly = plyIndexOf(board.plyClock);
    // The ply the position stands at in the book: the one its move number gives where any game
    // has it there, else the soonest any game has it.
    int ply = -1;
    for (int game = 0; game < BookGames; ++game) {
        if (!isEngineGame(book.loadedGameSide[game])) continue;
        if (positionAt(game, boardPly, key)) {
            ply = boardPly;
            break;
        }
        const int found = firstPlyOf(game, key);
        if (found >= 0 && (ply < 0 || found < ply)) ply = found;
    }
    book.bookGameCount[White] = 0;
    book.bookGameCount[Black] = 0;
    for (int game = 0; game < BookGames; ++game) {
        int side = book.loadedGameSide[game];
        if (!isEngineGame(side) || !positionAt(game, ply, key)) side = NoEngineGame;
        book.bookGameSide[game] = side;
        if (side != NoEngineGame) ++book.bookGameCount[side];
    }
    book.plyShift = ply >= 0 ? ply - boardPly : 0;
    book.bookInUse = book.bookGameCount[White] > 0 || book.bookGameCount[Black] > 0;
}
