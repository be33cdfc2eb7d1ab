// Playing a move of the actual game, with the upkeep that goes with it, and announcing the end
// of the game in PGN result notation.
#include "protocol/gameend.h"

#include <cstdio>

#include "board/position.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "protocol/book.h"
#include "search/search.h"

int countBits(Bitboard b) {
    int n = 0;
    while (b != 0) {
        b &= b - 1;
        ++n;
    }
    return n;
}

int detectDraw(std::uint64_t key, int count) {
    const int clock = board.plyClock;
    if (clock <= 0x1FFF) {
        // Only right after a capture or a pawn move can the material have run out.
        const bool heavyOrPawn = (board.kindBoards[Pawn] | board.kindBoards[Rook] | board.kindBoards[Queen]) != 0;
        if (!heavyOrPawn && countBits(board.sideBoards[White]) <= 2 && countBits(board.sideBoards[Black]) <= 2) {
            return DrawByMaterial;
        }
        return 0;
    }
    if (clock >= 0x32000) return DrawByFiftyMoves;

    // Earlier positions with the same side to move since the last capture or pawn move. The
    // history holds nothing below index 0, whatever the fifty clock says.
    const int ply = plyIndexOf(clock);
    int lowest = ply - fiftyClockOf(clock);
    if (lowest < 0) lowest = 0;
    int seen = 0;
    for (int i = ply - 2; i >= lowest; --i) {
        if (board.keyHistory[i] == key && ++seen >= count) return DrawByRepetition;
    }
    return 0;
}

int playGameMove(Move move) {
    makeMove(move, board.sideToMove);
    board.sideToMove ^= 1;
    if (bookInUse) pruneBook(move);

    const std::uint64_t key = searchKey();
    board.keyHistory[plyIndexOf(board.plyClock)] = key;

    // The search's move-ordering memory refers to plies from the old root: move it up one ply.
    for (int i = 0; i < 127; ++i) killerMoves[i] = killerMoves[i + 1];
    for (int& h : historyCounts) h = 0;

    switch (detectDraw(key, 2)) {
        case DrawByRepetition: std::fputs("1/2-1/2 {Draw by Repetition}\n", stdout); return DrawByRepetition;
        case DrawByFiftyMoves: std::fputs("1/2-1/2 {Draw by Fifty Move Rule}\n", stdout); return DrawByFiftyMoves;
        case DrawByMaterial: std::fputs("1/2-1/2 {Insufficient material}\n", stdout); return DrawByMaterial;
        default: break;
    }

    const int side = board.sideToMove;
    const int inCheck = generateMoves(attackersOf(board.kingSquare[side], side), side, 0);
    if (moveCount[0] != 0) return GameGoesOn;
    if (inCheck != 0) {
        if (side == White) {
            std::fputs("0-1 {Black mates}\n", stdout);
            return WhiteMated;
        }
        std::fputs("1-0 {White mates}\n", stdout);
        return BlackMated;
    }
    std::fputs("1/2-1/2 {Stalemate}\n", stdout);
    return DrawByStalemate;
}
