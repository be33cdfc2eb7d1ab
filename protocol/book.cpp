// The opening book: the games of a PGN file in which a player tag names the engine, kept as the
// move words of their first plies. While the game follows one of them the engine plays its next
// move instead of searching.
#include "protocol/book.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "protocol/bookfile.h"
#include "protocol/driver.h"
#include "protocol/movetext.h"
#include "search/search.h"

int bookGameSide[BookGames];
int bookMoves[BookGames][BookPlies];
int bookGameCount[2];
int bookInUse;

namespace {

constexpr int LineLimit = 254;  // characters of a line that are read
constexpr int TokenLimit = 63;  // characters of a token; a longer token is read in pieces
constexpr int NoEngineGame = 2;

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
        bookGameSide[game] = std::strncmp(name, "[Black", 6) == 0 ? Black : White;
    }
}

// Resolves and plays one move text of a book line into slot. A text that names no legal move
// leaves the slot 0 and the board as it was; returns 0 then.
int playBookMove(char (&text)[TokenLimit + 1], int side, int& slot) {
    Move move = 0;
    int result = playTextMove(text, side, move);
    if (result < 0) {
        std::printf("UNKNOWN COMMAND: %s\n", text);
    }
    slot = result < 0 ? 0 : move;
    return slot != 0;
}

// Replays a move line such as "1.e4 e5 2.Nf3 Nc6 *" from the start position into the game's
// slots. The line ends at a result, at "*", at a move number with no move glued to it ("1.",
// "1-0"), after the last ply the book keeps, or at the first move text that does not resolve:
// the moves after a failed one belong to a position the board never reached.
void readMoveLine(const char* line, int game) {
    setPosition(StartPositionFen);
    int* slots = bookMoves[game];
    int ply = 0;
    int offset = 0;
    char first[TokenLimit + 1];
    char second[TokenLimit + 1];
    while (ply < BookPlies) {
        if (!nextToken(line, offset, first) || first[0] < '1' || first[0] > '9') {
            break;
        }
        int haveSecond = nextToken(line, offset, second);
        char whiteText[TokenLimit + 1] = {};
        if (std::sscanf(first, "%*[^.].%63[^.]", whiteText) != 1) {
            break;
        }
        if (!playBookMove(whiteText, White, slots[ply])) {
            break;
        }
        ++ply;
        if (!haveSecond || second[0] == '*') {
            break;
        }
        if (!playBookMove(second, Black, slots[ply])) {
            break;
        }
        ++ply;
    }
    if (ply < BookPlies) {
        slots[ply] = 0;
    }
}

}  // namespace

void loadBookFrom(const char* path) {
    bookInUse = 0;
    bookGameCount[White] = 0;
    bookGameCount[Black] = 0;
    for (int game = 0; game < BookGames; ++game) {
        bookGameSide[game] = NoEngineGame;
    }
    std::memset(bookMoves, 0, sizeof bookMoves);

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
                if (bookGameSide[game] != NoEngineGame) {
                    ++bookGameCount[bookGameSide[game]];
                }
                ++game;
            }
        }
        // Tags after the last move line name a game that has no moves: it is no book game.
        if (game < BookGames) {
            bookGameSide[game] = NoEngineGame;
        }
        std::fclose(file);
    }

    setPosition(StartPositionFen);
    bookInUse = bookGameCount[White] > 0 || bookGameCount[Black] > 0;
    engineSide = Black;
}

void loadBook() { loadBookFrom(engineBookFile()); }

void chooseBookMove() {
    pvTable[0][0] = 0;
    int side = board.sideToMove;
    int ply = plyIndexOf(board.plyClock);
    if ((side != White && side != Black) || bookGameCount[side] <= 0 || ply >= BookPlies) {
        return;
    }
    int pick = std::rand() % bookGameCount[side];
    for (int game = 0; game < BookGames; ++game) {
        if (bookGameSide[game] == side && pick-- == 0) {
            pvTable[0][0] = bookMoves[game][ply];
            return;
        }
    }
}

void pruneBook(Move move) {
    // The move just made was ply p - 1; a game stays when it made the same move and has a ply p.
    int ply = plyIndexOf(board.plyClock);
    for (int game = 0; game < BookGames; ++game) {
        int side = bookGameSide[game];
        if (side == NoEngineGame) {
            continue;
        }
        int matches = ply >= 1 && ply < BookPlies && bookMoves[game][ply - 1] == move && bookMoves[game][ply] != 0;
        if (!matches) {
            --bookGameCount[side];
            bookGameSide[game] = NoEngineGame;
        }
    }
}
