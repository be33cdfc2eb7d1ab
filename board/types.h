// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings every module shares: squares, sides, piece kinds, the packed move word,
// the castling/en-passant word, the packed ply counters and the layout of the key table.
#pragma once

#include <cstdint>

using Bitboard = std::uint64_t;
using Square = int;  // a1 = 0, b1 = 1, ..., h8 = 63
using Move = std::int32_t;

enum Side : int { White = 0, Black = 1 };

enum PieceKind : int {
    NoPiece = 0,
    Pawn = 1,
    Knight = 2,
    King = 3,
    EnPassant = 4,  // the captured kind of an en-passant capture; never on the board
    Bishop = 5,
    Rook = 6,
    Queen = 7,
};

inline constexpr int pieceValue[8] = {0, 100, 290, 0, 100, 310, 500, 950};
inline constexpr char pieceLetters[] = "*PNK.BRQ";

// The squares castling involves.
enum CastlingSquare : int {
    A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7,
    A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63,
};

// The a-file and the h-file, the edges that pawn captures must not wrap across.
inline constexpr Bitboard FileA = 0x0101010101010101ULL;
inline constexpr Bitboard FileH = FileA << 7;

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }

// Move word fields: from 0-5, to 6-11, promotion 12-14, piece 15-17, side 18, captured 19-21.
constexpr int moveFrom(Move m) { return m & 63; }
constexpr int moveTo(Move m) { return (m >> 6) & 63; }
constexpr int movePromotion(Move m) { return (m >> 12) & 7; }
constexpr int movePiece(Move m) { return (m >> 15) & 7; }
constexpr int moveSide(Move m) { return (m >> 18) & 1; }
constexpr int moveCaptured(Move m) { return (m >> 19) & 7; }

// Castling is a king move to g1, c1, g8 or c8. From e1 or e8 with the rook in its corner (standard
// chess) it is told by the king's file changing by two. Any other castling (Chess960) carries the
// king's own kind in the promotion field, as its king may move one file or none at all.
inline constexpr Move CastlingMark = King << 12;
constexpr int isCastling(Move m) {
    return movePiece(m) == King && (((moveFrom(m) ^ moveTo(m)) & 3) == 2 || movePromotion(m) == King);
}
constexpr int castlesKingSide(Move m) { return fileOf(moveTo(m)) == 6; }

// stateFlags: bits 0-5 the en-passant target (0 = none), then the four castling rights.
inline constexpr int EnPassantBits = 0x3F;
inline constexpr int WhiteKingSide = 0x40;
inline constexpr int BlackKingSide = 0x80;
inline constexpr int WhiteQueenSide = 0x100;
inline constexpr int BlackQueenSide = 0x200;
inline constexpr int CastlingBits = 0x3C0;
inline constexpr int StateFlagBits = CastlingBits | EnPassantBits;
// The castling right of a side on one wing, and its place among the four.
constexpr int castlingRight(int side, int kingSide) { return (kingSide ? WhiteKingSide : WhiteQueenSide) << side; }
constexpr int castlingRightIndex(int side, int kingSide) { return side + (kingSide ? 0 : 2); }
// Where a side's castling king and rook land, and where they stand in standard chess.
constexpr Square castlingKingTarget(int side, int kingSide) { return (kingSide ? G1 : C1) + 56 * side; }
constexpr Square castlingRookTarget(int side, int kingSide) { return (kingSide ? F1 : D1) + 56 * side; }
constexpr Square standardRookStart(int side, int kingSide) { return (kingSide ? H1 : A1) + 56 * side; }
constexpr Square standardKingStart(int side) { return E1 + 56 * side; }

// plyClock: bits 0-10 plies since the game start, bits 11-31 the fifty-move clock (plies since
// the last capture or pawn move).
inline constexpr int PlyIndexMask = 0x7FF;
inline constexpr int FiftyClockShift = 11;
inline constexpr int FiftyClockUnit = 1 << FiftyClockShift;
// One more ply on both counters at once.
inline constexpr int PlyClockStep = FiftyClockUnit + 1;
// Full moves since the start fit ten bits of the ply index halved.
inline constexpr int MoveNumberMask = 0x3FF;
// Plies without a capture or pawn move that end the game.
inline constexpr int FiftyMoveLimit = 100;
constexpr int plyIndexOf(int plyClock) { return plyClock & PlyIndexMask; }
constexpr int fiftyClockOf(int plyClock) { return plyClock >> FiftyClockShift; }
constexpr int movesPlayedOf(int plyClock) { return (plyClock >> 1) & MoveNumberMask; }

inline constexpr int KeyHistorySize = 2048;

// Key table layout: piece keys, state keys by side to move, depth keys.
constexpr int pieceKeyIndex(int side, int kind, Square sq) { return sq | kind << 6 | side << 9; }
constexpr int stateKeyIndex(int side, int flags) { return 0x400 | flags | side << 11; }
constexpr int depthKeyIndex(int side, int depth) { return 0x800 + 2 * depth + side; }

// The piece letter c as a kind; sets side for a known letter, leaves it alone otherwise.
constexpr int lookupPieceLetter(int c, int& side) {
    for (int k = 1; k <= 7; ++k) {
        if (c == pieceLetters[k]) {
            side = White;
            return k;
        }
        if (c - 32 == pieceLetters[k]) {
            side = Black;
            return k;
        }
    }
    return NoPiece;
}

// Coordinate text of a move (e2e4, e7e8q; castling as the king's move) into out, zero-terminated.
inline char* moveText(Move m, char out[6]) {
    const int promotion = movePiece(m) == Pawn ? movePromotion(m) : 0;
    out[0] = static_cast<char>('a' + fileOf(moveFrom(m)));
    out[1] = static_cast<char>('1' + rankOf(moveFrom(m)));
    out[2] = static_cast<char>('a' + fileOf(moveTo(m)));
    out[3] = static_cast<char>('1' + rankOf(moveTo(m)));
    out[4] = promotion != 0 ? static_cast<char>(pieceLetters[promotion] + 32) : '\0';
    out[5] = '\0';
    return out;
}
