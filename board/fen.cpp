#include "board/fen.h"

#include <cstdio>

#include "board/position.h"
#include "moves/attacks.h"
#include "protocol/book.h"

BoardState board;

namespace {

constexpr Bitboard Rank1 = 0xFFULL;
constexpr Bitboard Rank8 = 0xFFULL << 56;

bool holds(int side, int kind, Square sq) {
    return (board.kindBoards[kind] & board.sideBoards[side] & squareBit[sq]) != 0;
}

// Castling rights need king and rook on their home squares, or castling would move pieces that
// are not there.
int supportedCastling(int flags) {
    if (!holds(White, King, 4) || !holds(White, Rook, 7)) flags &= ~WhiteKingSide;
    if (!holds(White, King, 4) || !holds(White, Rook, 0)) flags &= ~WhiteQueenSide;
    if (!holds(Black, King, 60) || !holds(Black, Rook, 63)) flags &= ~BlackKingSide;
    if (!holds(Black, King, 60) || !holds(Black, Rook, 56)) flags &= ~BlackQueenSide;
    return flags;
}

// An en-passant target is kept only where the opponent's pawn can just have passed over it: the
// target and the square it came from are empty, the pawn stands right beyond the target, and with
// the pawn back on its start square the side to move was not in check (which no game can reach).
bool plausibleEnPassant(Square target, int sideToMove) {
    const int pusher = sideToMove ^ 1;
    const Square landed = sideToMove == White ? target - 8 : target + 8;
    const Square start = sideToMove == White ? target + 8 : target - 8;
    const int targetRank = sideToMove == White ? 5 : 2;
    const Bitboard occ = occupancy();
    if (rankOf(target) != targetRank || !holds(pusher, Pawn, landed) || (occ & squareBit[target]) != 0 ||
        (occ & squareBit[start]) != 0) {
        return false;
    }
    const Bitboard step = squareBit[landed] | squareBit[start];
    board.sideBoards[pusher] ^= step;
    board.kindBoards[Pawn] ^= step;
    const bool checkedBefore = isAttacked(board.kingSquare[sideToMove], sideToMove) != 0;
    board.sideBoards[pusher] ^= step;
    board.kindBoards[Pawn] ^= step;
    return !checkedBefore;
}

}  // namespace

void setPosition(const char* text) {
    for (Bitboard& b : board.kindBoards) b = 0;
    board.sideBoards[White] = board.sideBoards[Black] = 0;
    board.positionKey = 0;
    board.materialBalance = 0;
    bookInUse = 0;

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

    int flags = 0;
    for (const char* c = castling; *c != '\0'; ++c) {
        if (*c == 'K') flags |= WhiteKingSide;
        if (*c == 'k') flags |= BlackKingSide;
        if (*c == 'Q') flags |= WhiteQueenSide;
        if (*c == 'q') flags |= BlackQueenSide;
    }
    flags = supportedCastling(flags);
    if (enPassant[0] >= 'a' && enPassant[0] <= 'h' && enPassant[1] >= '1' && enPassant[1] <= '8') {
        const Square target = (enPassant[0] - 'a') + 8 * (enPassant[1] - '1');
        if (plausibleEnPassant(target, board.sideToMove)) flags |= target;
    }
    board.stateFlags = flags;

    // Counters that fit the packed ply clock: the history holds 2048 plies.
    if (halfmoves < 0) halfmoves = 0;
    if (halfmoves > 255) halfmoves = 255;
    if (fullmoves < 1) fullmoves = 1;
    if (fullmoves > 1024) fullmoves = 1024;
    board.plyClock = halfmoves * 2048 + 2 * (fullmoves - 1) + (board.sideToMove == Black ? 1 : 0);

    const int ply = plyIndexOf(board.plyClock);
    for (int i = 0; i < ply; ++i) board.keyHistory[i] = 0;
    // The set-up position itself counts for repetitions.
    board.keyHistory[ply] = searchKey();
}

int positionIsPlayable() {
    const Bitboard kings = board.kindBoards[King];
    if (board.kindBoards[NoPiece] != 0 || board.kindBoards[EnPassant] != 0) return 0;
    for (int side = White; side <= Black; ++side) {
        const Bitboard own = board.sideBoards[side];
        if (popCount(kings & own) != 1 || lowestSquare(kings & own) != board.kingSquare[side]) return 0;
        // Material a game can reach, which also keeps move lists within their bounds.
        const int pawns = popCount(board.kindBoards[Pawn] & own);
        const auto extra = [&](int kind, int usual) {
            const int n = popCount(board.kindBoards[kind] & own);
            return n > usual ? n - usual : 0;
        };
        const int promoted = extra(Queen, 1) + extra(Rook, 2) + extra(Bishop, 2) + extra(Knight, 2);
        if (pawns > 8 || pawns + promoted > 8 || popCount(own) > 16) return 0;
    }
    if ((board.kindBoards[Pawn] & (Rank1 | Rank8)) != 0) return 0;
    const int other = board.sideToMove ^ 1;
    if (isAttacked(board.kingSquare[other], other)) return 0;
    return 1;
}
