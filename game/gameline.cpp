// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/gameline.h"

#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

// The book as read by the last new game, before any move pruned it.
OpeningBook freshBook;

// The line set up last, each text with single blanks between its words.
int haveLine = 0;
int lineFromStart = 0;
char lineFen[GameLineTextSize];
char lineMoves[GameLineTextSize];

// The new line's texts, in the same form.
char newFen[GameLineTextSize];
char newMoves[GameLineTextSize];

// Everything a line may change, kept while it is played so that a refusal can put it back.
struct GameState {
    BoardState board;
    GameRecord game;
    OpeningBook book;
    SearchMemory memory;
};
GameState saved;

int isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Copies text into out with its words separated by single blanks; 0 when it does not fit.
int normalize(const char* text, char* out, int size) {
    int used = 0;
    out[0] = '\0';
    if (text == nullptr) return 1;
    for (const char* c = text; *c != '\0';) {
        while (isBlank(*c)) ++c;
        if (*c == '\0') break;
        if (used > 0) {
            if (used + 1 >= size) return 0;
            out[used++] = ' ';
        }
        while (*c != '\0' && !isBlank(*c)) {
            if (used + 1 >= size) return 0;
            out[used++] = *c++;
        }
    }
    out[used] = '\0';
    return 1;
}

// The next word of a normalized text into word (cut to size - 1 characters); text moves past it.
// Returns the word's full length, 0 when none is left.
int nextWord(const char*& text, char* word, int size) {
    while (*text == ' ') ++text;
    int length = 0;
    while (text[length] != '\0' && text[length] != ' ') {
        if (length < size - 1) word[length] = text[length];
        ++length;
    }
    word[length < size - 1 ? length : size - 1] = '\0';
    text += length;
    return length;
}

int wordCount(const char* text) {
    int count = 0;
    char word[8];
    while (nextWord(text, word, sizeof word) != 0) ++count;
    return count;
}

int isDigits(const char* word) {
    if (*word == '\0') return 0;
    for (; *word != '\0'; ++word) {
        if (*word < '0' || *word > '9') return 0;
    }
    return 1;
}

int placementFits(const char* placement, int emptyRanks) {
    int ranks = 1;
    int squares = 0;
    for (const char* c = placement; *c != '\0'; ++c) {
        if (*c == '/') {
            if (squares != 8 && !(emptyRanks && squares == 0)) return 0;
            ++ranks;
            squares = 0;
        } else if (*c >= '1' && *c <= '8') {
            squares += *c - '0';
        } else if (std::strchr("PNBRQKpnbrqk", *c) != nullptr) {
            ++squares;
        } else {
            return 0;
        }
        if (squares > 8) return 0;
    }
    return ranks == 8 && (squares == 8 || (emptyRanks && squares == 0));
}

// KQkq, or the files of the rooks (X-FEN and Shredder-FEN, such as HAha), each at most once; the
// game's rules decide what the position makes of them.
int castlingFits(const char* rights) {
    if (std::strcmp(rights, "-") == 0) return 1;
    if (std::strlen(rights) > 4) return 0;
    for (const char* c = rights; *c != '\0'; ++c) {
        if (std::strchr("KQkqABCDEFGHabcdefgh", *c) == nullptr || std::strchr(c + 1, *c) != nullptr) return 0;
    }
    return 1;
}

int enPassantFits(const char* target) {
    if (std::strcmp(target, "-") == 0) return 1;
    return target[0] >= 'a' && target[0] <= 'h' && (target[1] == '3' || target[1] == '6') && target[2] == '\0';
}

// Coordinate form: origin, target and a promotion letter when there is one.
int isCoordinateText(const char* text) {
    const auto square = [](const char* s) { return s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8'; };
    const std::size_t length = std::strlen(text);
    if (length != 4 && length != 5) return 0;
    if (!square(text) || !square(text + 2)) return 0;
    return length == 4 || std::strchr("qrbnQRBN", text[4]) != nullptr;
}

void keep() {
    saved.board = gameBoard;
    saved.game = game;
    saved.book = book;
    saved.memory = mainSearch().memory;
}

void putBack() {
    gameBoard = saved.board;
    game = saved.game;
    book = saved.book;
    mainSearch().memory = saved.memory;
}

int refuse(GameLineRefusal& refusal, int status, int moveIndex, const char* text) {
    refusal.status = status;
    refusal.moveIndex = moveIndex;
    const std::size_t length = strnlen(text, sizeof refusal.text - 1);
    std::memcpy(refusal.text, text, length);
    refusal.text[length] = '\0';
    return status;
}

// 1 when the new line is the last one with moves added at its end; from then names where they start.
int continuesLine(int fromStart, const char*& from) {
    if (!haveLine || fromStart != lineFromStart || (!fromStart && std::strcmp(newFen, lineFen) != 0)) return 0;
    const std::size_t played = std::strlen(lineMoves);
    if (std::strncmp(newMoves, lineMoves, played) != 0) return 0;
    if (played > 0 && newMoves[played] != ' ' && newMoves[played] != '\0') return 0;
    from = newMoves + played;
    return 1;
}

}  // namespace

void startGameLines(const char* bookPath, BookTextHook unresolved) {
    startNewGame(bookPath, unresolved);
    freshBook = book;
    haveLine = 1;
    lineFromStart = 1;
    lineFen[0] = '\0';
    lineMoves[0] = '\0';
}

int fenTextFits(const char* text) {
    // Words of up to 95 characters: more than any field of a FEN text can take.
    char words[7][96];
    int count = 0;
    for (const char* at = text; count < 7;) {
        while (isBlank(*at)) ++at;
        if (*at == '\0') break;
        int length = 0;
        while (at[length] != '\0' && !isBlank(at[length])) ++length;
        if (length >= static_cast<int>(sizeof words[0])) return 0;
        std::memcpy(words[count], at, static_cast<std::size_t>(length));
        words[count++][length] = '\0';
        at += length;
    }
    if (count < 2 || count > 6 || !placementFits(words[0], 0)) return 0;
    if (std::strcmp(words[1], "w") != 0 && std::strcmp(words[1], "b") != 0) return 0;
    if (count > 2 && !castlingFits(words[2])) return 0;
    if (count > 3 && !enPassantFits(words[3])) return 0;
    return (count <= 4 || isDigits(words[4])) && (count <= 5 || isDigits(words[5]));
}

int fenPlacementFits(const char* text) {
    while (isBlank(*text)) ++text;
    char placement[96];
    int length = 0;
    while (text[length] != '\0' && !isBlank(text[length])) {
        if (length + 1 >= static_cast<int>(sizeof placement)) return 0;
        placement[length] = text[length];
        ++length;
    }
    placement[length] = '\0';
    return placementFits(placement, 1);
}

int setUpGameLine(const char* fen, const char* moves, GameLineRefusal& refusal) {
    refusal = GameLineRefusal{};
    const int fromStart = fen == nullptr;
    if (!normalize(fen, newFen, sizeof newFen) || !normalize(moves, newMoves, sizeof newMoves)) {
        return refuse(refusal, GameLineTooLong, 0, "");
    }
    if (!fromStart && !fenTextFits(newFen)) return refuse(refusal, GameLineBadFen, 0, "");

    keep();
    const char* toPlay = newMoves;
    int moveIndex = 0;
    if (continuesLine(fromStart, toPlay)) {
        moveIndex = wordCount(lineMoves);
    } else if (fromStart) {
        setUpGame(StartPositionFen);
        book = freshBook;
    } else if (!setUpGameWithBook(newFen)) {
        putBack();
        return refuse(refusal, GameLineBadFen, 0, "");
    }

    char text[16];
    for (int length; (length = nextWord(toPlay, text, sizeof text)) != 0;) {
        ++moveIndex;
        Move move = 0;
        int status = GameLineSetUp;
        if (length >= static_cast<int>(sizeof text) || !isCoordinateText(text)) {
            status = GameLineBadMoveText;
        } else if (lookupTextMove(text, move) != TextLegal) {
            status = GameLineIllegalMove;
        } else if (movePiece(move) == Pawn && movePromotion(move) != 0 && text[4] == '\0') {
            status = GameLineBadMoveText;  // a promotion names its piece
        }
        if (status != GameLineSetUp) {
            putBack();
            return refuse(refusal, status, moveIndex, text);
        }
        playGameMove(move);
    }

    haveLine = 1;
    lineFromStart = fromStart;
    std::memcpy(lineFen, newFen, sizeof lineFen);
    std::memcpy(lineMoves, newMoves, sizeof lineMoves);
    return GameLineSetUp;
}
