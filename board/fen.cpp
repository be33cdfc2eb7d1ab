// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/fen.h"

#include <cstdio>

#include "board/position.h"

namespace {

bool holds(const BoardState& board, int side, int kind, Square sq) {
    return (board.kindBoards[kind] & board.sideBoards[side] & squareBit[sq]) != 0;
}

// The rook of side on its first rank that a right of the given wing names: on file rookFile, or
// for -1 the outermost one on that side of the king. -1 when there is none, or no king there.
Square castlingRookOf(const BoardState& board, int side, int kingSide, int rookFile) {
    const Square king = board.kingSquare[side];
    const int firstRank = side == White ? 0 : 7;
    if (!holds(board, side, King, king) || rankOf(king) != firstRank) return -1;
    Square found = -1;
    for (int file = 0; file < 8; ++file) {
        const Square sq = firstRank * 8 + file;
        if ((file > fileOf(king)) != (kingSide != 0) || file == fileOf(king) || !holds(board, side, Rook, sq)) continue;
        if (rookFile >= 0 && file != rookFile) continue;
        // Toward the h-file the last one found is the outermost, toward the a-file the first.
        if (found < 0 || kingSide) found = sq;
    }
    return found;
}

bool isStandardRight(const BoardState& board, int side, int kingSide, Square rook) {
    return board.kingSquare[side] == standardKingStart(side) && rook == standardRookStart(side, kingSide);
}

// Reads the castling token into the board's rights and their rooks. Every right keeps its own
// rook: the first letter that names a wing of a side decides it, later ones are passed over.
int readCastling(BoardState& board, const char* token, int rules) {
    CastlingStart& start = board.castling;
    for (int side = White; side <= Black; ++side) {
        for (int kingSide = 0; kingSide <= 1; ++kingSide) {
            start.rookSquare[castlingRightIndex(side, kingSide)] = standardRookStart(side, kingSide);
        }
    }
    start.anyStart = 0;
    start.needsChess960 = 0;
    int flags = 0;
    for (const char* c = token; *c != '\0'; ++c) {
        const int side = *c >= 'a' && *c <= 'z' ? Black : White;
        const char letter = static_cast<char>(side == Black ? *c - 32 : *c);
        int rookFile = -1;
        int kingSide = 0;
        if (letter == 'K' || letter == 'Q') {
            kingSide = letter == 'K';
        } else if (letter >= 'A' && letter <= 'H') {
            rookFile = letter - 'A';
            kingSide = rookFile > fileOf(board.kingSquare[side]);
        } else {
            continue;  // the dash, and anything else
        }
        const int right = castlingRight(side, kingSide);
        const Square rook = castlingRookOf(board, side, kingSide, rookFile);
        if ((flags & right) != 0 || rook < 0) continue;
        const bool standard = isStandardRight(board, side, kingSide, rook);
        if (rules == StandardCastling && !standard) {
            // Standard chess has no such right: it is dropped, and the text noted as Chess960's.
            start.needsChess960 = 1;
            continue;
        }
        flags |= right;
        start.rookSquare[castlingRightIndex(side, kingSide)] = rook;
        if (!standard) start.anyStart = 1;
    }
    // A rook that leaves its square, or is taken there, takes its own right along.
    for (Square sq = 0; sq < 64; ++sq) start.keepMask[sq] = StateFlagBits;
    for (int side = White; side <= Black; ++side) {
        for (int kingSide = 0; kingSide <= 1; ++kingSide) {
            start.keepMask[start.rookSquare[castlingRightIndex(side, kingSide)]] &= ~castlingRight(side, kingSide);
        }
    }
    return flags;
}

// A target can only stand where the opponent's pawn has just passed over it: on the right rank,
// empty, with the square it came from empty and the pawn right beyond it.
bool enPassantShapeFits(const BoardState& board, Square target, int sideToMove) {
    const int pusher = sideToMove ^ 1;
    const Square landed = sideToMove == White ? target - 8 : target + 8;
    const Square start = sideToMove == White ? target + 8 : target - 8;
    const int targetRank = sideToMove == White ? 5 : 2;
    const Bitboard occ = occupancy(board);
    return rankOf(target) == targetRank && holds(board, pusher, Pawn, landed) && (occ & squareBit[target]) == 0 &&
           (occ & squareBit[start]) == 0;
}

}  // namespace

void readFen(BoardState& board, const char* text, int rules) {
    for (Bitboard& b : board.kindBoards) b = 0;
    board.sideBoards[White] = board.sideBoards[Black] = 0;
    board.positionKey = 0;
    board.materialBalance = 0;

    char placement[128] = "";
    char sideChar = 'w';  // a missing side field means White to move
    char castling[16] = "";
    char enPassant[16] = "";
    int halfmoves = 0;
    int fullmoves = 1;
    std::sscanf(text, "%127s %c %15s %15s %9d %9d", placement, &sideChar, castling, enPassant, &halfmoves, &fullmoves);

    int rank = 7;
    int file = 0;
    int side = White;
    for (const char* c = placement; *c != '\0'; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (*c >= '1' && *c <= '8') {
            file += *c - '0';
            continue;
        }
        const int kind = lookupPieceLetter(*c, side);
        if (rank >= 0 && file <= 7) {  // squares beyond the board are dropped
            const Square sq = rank * 8 + file;
            if (kind == King) {
                board.kingSquare[side] = sq;
            } else {
                board.materialBalance += side == White ? pieceValue[kind] : -pieceValue[kind];
            }
            board.positionKey ^= zobristKeys[pieceKeyIndex(side, kind, sq)];
            board.kindBoards[kind] |= squareBit[sq];
            board.sideBoards[side] |= squareBit[sq];
        }
        ++file;
    }

    board.sideToMove = sideChar == 'b' ? Black : White;

    int flags = readCastling(board, castling, rules);
    if (enPassant[0] >= 'a' && enPassant[0] <= 'h' && enPassant[1] >= '1' && enPassant[1] <= '8') {
        const Square target = (enPassant[0] - 'a') + 8 * (enPassant[1] - '1');
        if (enPassantShapeFits(board, target, board.sideToMove)) flags |= target;
    }
    board.stateFlags = flags;

    // Counters that fit the packed ply clock: the history holds 2048 plies.
    if (halfmoves < 0) halfmoves = 0;
    if (halfmoves > 255) halfmoves = 255;
    if (fullmoves < 1) fullmoves = 1;
    if (fullmoves > 1024) fullmoves = 1024;
    board.plyClock = halfmoves * FiftyClockUnit + 2 * (fullmoves - 1) + (board.sideToMove == Black ? 1 : 0);
}

char* writeFen(const BoardState& board, char (&out)[FenTextSize]) {
    int used = 0;
    const auto put = [&](char c) {
        if (used < FenTextSize - 1) out[used++] = c;
    };
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square sq = rank * 8 + file;
            int kind = NoPiece;
            for (int k = 1; k < 8; ++k) {
                if (board.kindBoards[k] & squareBit[sq]) kind = k;
            }
            const int side = (board.sideBoards[Black] & squareBit[sq]) != 0 ? Black : White;
            if (kind == NoPiece || ((board.sideBoards[White] | board.sideBoards[Black]) & squareBit[sq]) == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) put(static_cast<char>('0' + empty));
            empty = 0;
            put(static_cast<char>(pieceLetters[kind] + (side == Black ? 32 : 0)));
        }
        if (empty > 0) put(static_cast<char>('0' + empty));
        if (rank > 0) put('/');
    }
    put(' ');
    put(board.sideToMove == Black ? 'b' : 'w');
    put(' ');
    const int rights = board.stateFlags & CastlingBits;
    if (rights == 0) put('-');
    for (int side = White; side <= Black; ++side) {
        for (int kingSide = 1; kingSide >= 0; --kingSide) {
            if ((rights & castlingRight(side, kingSide)) == 0) continue;
            const Square rook = board.castling.rookSquare[castlingRightIndex(side, kingSide)];
            const bool outermost = castlingRookOf(board, side, kingSide, -1) == rook;
            const char letter = outermost ? (kingSide ? 'K' : 'Q') : static_cast<char>('A' + fileOf(rook));
            put(static_cast<char>(side == Black ? letter + 32 : letter));
        }
    }
    put(' ');
    const Square target = board.stateFlags & EnPassantBits;
    if (target == 0) {
        put('-');
    } else {
        put(static_cast<char>('a' + fileOf(target)));
        put(static_cast<char>('1' + rankOf(target)));
    }
    char counters[32];
    std::snprintf(counters, sizeof counters, " %d %d", fiftyClockOf(board.plyClock), movesPlayedOf(board.plyClock) + 1);
    for (const char* c = counters; *c != '\0'; ++c) put(*c);
    out[used] = '\0';
    return out;
}
