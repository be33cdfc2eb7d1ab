// SPDX-License-Identifier: GPL-3.0-or-later
// Moves as text. The reader never builds a move: it only picks from the generator's list, so
// whatever it accepts is legal by construction.
#include "game/movetext.h"

#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/settings.h"
#include "moves/attacks.h"
#include "moves/movegen.h"

namespace {

// More than any move text needs: the grammar reads at most a few characters.
constexpr int MoveTextLimit = 15;

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

// Castling is written with the letter O and read as the king's move to its castling square; the
// rewrite goes into the caller's buffer, which holds at least as many bytes as the text it replaces.
// Returns how many characters the castling text took (0 for none).
int rewriteCastling(char* text, int side) {
    if (std::strncmp(text, "O-O-O", 5) == 0) {
        std::memcpy(text, side == White ? "Kc1" : "Kc8", 4);
        return 5;
    }
    if (std::strncmp(text, "O-O", 3) == 0) {
        std::memcpy(text, side == White ? "Kg1" : "Kg8", 4);
        return 3;
    }
    return 0;
}

// What the text asks for, as far as the grammar goes.
struct MoveRequest {
    int kind = Pawn;
    int origin = -1;
    char hint = 0;  // a file letter or a rank digit of the origin
    int promotion = 0;
    int target = 0;
    // What only the exact reading looks at.
    bool pawnCaptureWithoutFile = false;  // "xe4": a pawn capture that names no file to come from
    bool promotionSign = false;           // "=" came, and promotion holds what followed it
    bool coordinates = false;
    const char* rest = nullptr;           // the text after the move
};

// Reads the text into request; false when it does not fit the grammar.
bool parseMoveText(const char* p, MoveRequest& request) {
    int letterSide = White;
    const bool pieceLetter = *p >= 'A' && *p <= 'Z';
    if (pieceLetter) {
        request.kind = lookupPieceLetter(*p, letterSide);
        if (request.kind == NoPiece) return false;
        ++p;
    }
    bool capture = false;
    if (*p == 'x') {
        capture = true;
        ++p;
    }
    if (isRankDigit(*p)) {
        request.hint = *p++;
        if (*p == 'x') ++p;
    }
    if (!isFileLetter(*p)) return false;
    char file = *p++;
    if (*p == 'x') ++p;
    if (isFileLetter(*p)) {
        request.hint = file;
        file = *p++;
    }
    if (!isRankDigit(*p)) return false;
    request.target = (file - 'a') + 8 * (*p - '1');
    ++p;
    request.pawnCaptureWithoutFile = capture && !pieceLetter && request.hint == 0;

    request.rest = p;
    if (*p < '0') return true;  // blank, line end, check sign or end of text
    if (*p == '=') {
        request.promotionSign = true;
        request.promotion = lookupPieceLetter(p[1], letterSide);
        request.rest = p[1] != '\0' ? p + 2 : p + 1;
        return true;
    }
    // Coordinate form: what was read so far is the origin.
    request.origin = request.target;
    request.coordinates = true;
    if (!isFileLetter(p[0]) || !isRankDigit(p[1])) return false;
    request.target = (p[0] - 'a') + 8 * (p[1] - '1');
    request.promotion = lookupPieceLetter(p[2], letterSide);
    request.rest = request.promotion != NoPiece ? p + 3 : p + 2;
    return true;
}

// The exact reading: the whole text is one move, written out in full. Coordinates take nothing
// after them; algebraic notation and castling a check or mate sign at most. A pawn capture names
// its file, and a promotion a piece it can become.
bool exactlyOneMove(const MoveRequest& request, const char* afterCastling) {
    const char* rest = afterCastling != nullptr ? afterCastling : request.rest;
    if (!request.coordinates && (*rest == '+' || *rest == '#')) ++rest;
    if (*rest != '\0') return false;
    if (request.pawnCaptureWithoutFile) return false;
    if (request.promotionSign && request.promotion != Queen && request.promotion != Rook &&
        request.promotion != Bishop && request.promotion != Knight) {
        return false;
    }
    return true;
}

bool matches(Move m, const MoveRequest& request) {
    // A castling whose king moves one file or none is no king move to its target.
    if (moveTo(m) != request.target || (movePiece(m) == King && movePromotion(m) != 0)) return false;
    if (request.origin >= 0) {
        if (moveFrom(m) != request.origin) return false;
    } else if (movePiece(m) != request.kind) {
        return false;
    }
    if (isFileLetter(request.hint) && fileOf(moveFrom(m)) != request.hint - 'a') return false;
    if (isRankDigit(request.hint) && rankOf(moveFrom(m)) != request.hint - '1') return false;
    if (request.promotion != 0 && movePromotion(m) != request.promotion) return false;
    return true;
}

// Chess960 castling texts: O-O and O-O-O (with a check or mate sign at most in the exact reading),
// and the king taking its own rook in coordinates. Returns -2 for any other text.
constexpr int NotCastlingText = -2;

int lookupChess960Castling(const char* text, bool exact, Move& move) {
    const BoardState& board = gameBoard;
    const int side = board.sideToMove;
    int kingSide = -1;
    const char* rest = nullptr;
    if (std::strncmp(text, "O-O-O", 5) == 0) {
        kingSide = 0;
        rest = text + 5;
    } else if (std::strncmp(text, "O-O", 3) == 0) {
        kingSide = 1;
        rest = text + 3;
    } else if (isFileLetter(text[0]) && isRankDigit(text[1]) && isFileLetter(text[2]) && isRankDigit(text[3])) {
        const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
        const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
        const Bitboard ownRooks = board.kindBoards[Rook] & board.sideBoards[side];
        if (from != board.kingSquare[side] || (ownRooks & squareBit[to]) == 0 || rankOf(from) != rankOf(to)) {
            return NotCastlingText;
        }
        kingSide = fileOf(to) > fileOf(from);
        rest = text + 4;
    } else {
        return NotCastlingText;
    }
    const bool coordinates = text[0] != 'O';
    if (!coordinates && exact && (*rest == '+' || *rest == '#')) ++rest;
    if (exact ? *rest != '\0' : *rest >= '0') return coordinates ? TextIllegal : NotCastlingText;
    if (!game.positionPlayable) return TextIllegal;
    Move list[MaxMoves];
    int count = 0;
    generateMoves(board, checkersOf(board, side), side, list, count);
    for (int i = 0; i < count; ++i) {
        if (isCastling(list[i]) && castlesKingSide(list[i]) == kingSide) move = list[i];
    }
    // The king takes a rook other than the one the right names: no castling.
    if (move != 0 && coordinates &&
        board.castling.rookSquare[castlingRightIndex(side, kingSide)] != (text[2] - 'a') + 8 * (text[3] - '1')) {
        move = 0;
    }
    return move != 0 ? TextLegal : TextIllegal;
}

}  // namespace

int lookupTextMove(char* text, Move& move, MoveTextReading reading) {
    move = 0;
    const BoardState& board = gameBoard;
    const int side = board.sideToMove;
    if (settings.chess960 || board.castling.anyStart) {
        const int status = lookupChess960Castling(text, reading == ExactReading, move);
        if (status != NotCastlingText) return status;
    }
    // The exact reading judges what follows a castling text by the text as sent.
    char sent[MoveTextLimit + 1];
    std::snprintf(sent, sizeof sent, "%s", text);
    const int castlingLength = rewriteCastling(text, side);
    MoveRequest request;
    if (!parseMoveText(text, request)) return TextNotAMove;
    if (!game.positionPlayable) return TextIllegal;
    const bool exact = reading == ExactReading;
    if (exact && !exactlyOneMove(request, castlingLength > 0 ? sent + castlingLength : nullptr)) return TextIllegal;
    Move list[MaxMoves];
    int count = 0;
    generateMoves(board, checkersOf(board, side), side, list, count);
    int matching = 0;
    bool twoOrigins = false;
    for (int i = 0; i < count; ++i) {
        const Move m = list[i];
        if (!matches(m, request)) continue;
        if (matching > 0 && moveFrom(m) != moveFrom(move)) twoOrigins = true;
        move = m;  // the last match wins, where one may
        ++matching;
    }
    // Two pieces that the text fits equally: the engine does not guess which one was meant. The
    // lenient reading still lets a promotion without its piece become the last one listed.
    if (twoOrigins || (exact && matching > 1)) move = 0;
    // Castling is the king's move from its own square; a king elsewhere does not castle.
    if (exact && castlingLength > 0 && move != 0 && moveFrom(move) != (side == White ? 4 : 60)) move = 0;
    return move != 0 ? TextLegal : TextIllegal;
}

int isMoveText(const char* text) {
    char copy[MoveTextLimit + 1];
    std::snprintf(copy, sizeof copy, "%s", text);
    rewriteCastling(copy, White);
    MoveRequest request;
    return parseMoveText(copy, request) ? 1 : 0;
}

char* gameMoveText(Move move, int form, char out[6]) { return moveTextOn(gameBoard, move, form, out); }

char* lineText(const Move* moves, int count, int form, char* out, int size) {
    int used = 0;
    out[0] = '\0';
    for (int i = 0; i < count && used + 7 <= size; ++i) {
        char text[6];
        gameMoveText(moves[i], form, text);
        for (const char* c = text; *c != '\0'; ++c) out[used++] = *c;
        out[used++] = ' ';
        out[used] = '\0';
    }
    return out;
}
