// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/game.h"

#include "board/fen.h"
#include "board/position.h"
#include "game/book.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"
#include "search/draws.h"
#include "search/search.h"

GameRecord game;

namespace {

// The book matched the game before its last move was taken back only as far as pruning goes:
// games that a later move dropped may fit again. The record holds every move of a game from the
// start position for as long as the book's lines last.
void followBookAfterTakeBack() {
    const int plies = game.length;
    if (!game.fromStart || plies >= BookPlies) {
        book.bookInUse = 0;
        return;
    }
    Move line[BookPlies];
    for (int i = 0; i < plies; ++i) line[i] = game.moves[(game.next - plies + i + GameRecordPlies) % GameRecordPlies];
    matchBookToLine(line, plies);
}

// What a position must share with another to be the same for the game.
struct PositionFacts {
    std::uint64_t placement;
    int side;
    int castling;
    int enPassant;  // the target, or 0 when no capture can use it
};

// The en-passant target of the position with side to move, where some legal capture uses it.
int usableEnPassant(int side, int ply) {
    const int target = board.stateFlags & EnPassantBits;
    if (target == 0) return 0;
    generateMoves(checkersOf(side), side, ply);
    for (int i = 0; i < moveCount[ply]; ++i) {
        if (moveCaptured(moveStack[ply][i]) == EnPassant) return target;
    }
    return 0;
}

PositionFacts factsOf(int side, int ply) {
    return PositionFacts{board.positionKey, side, board.stateFlags & CastlingBits, usableEnPassant(side, ply)};
}

bool sameFacts(const PositionFacts& a, const PositionFacts& b) {
    return a.placement == b.placement && a.side == b.side && a.castling == b.castling && a.enPassant == b.enPassant;
}

// The board as it was before a position was read only to be compared; static for its size.
BoardState boardBeforeReading;

}  // namespace

int movesToPosition(const char* fen, Move (&moves)[2]) {
    if (!game.positionPlayable) return -1;
    boardBeforeReading = board;
    setPosition(fen);
    const int playable = positionIsPlayable();
    const PositionFacts target = playable ? factsOf(board.sideToMove, 0) : PositionFacts{};
    board = boardBeforeReading;
    if (!playable) return -1;

    const int side = board.sideToMove;
    const int other = side ^ 1;
    if (sameFacts(factsOf(side, 0), target)) return 0;
    generateMoves(checkersOf(side), side, 0);
    for (int i = 0; i < moveCount[0]; ++i) {
        const Move first = moveStack[0][i];
        const MoveUndo beforeFirst = savedState();
        makeMove(first, side);
        int found = sameFacts(factsOf(other, 2), target) ? 1 : 0;
        generateMoves(checkersOf(other), other, 1);
        for (int k = 0; found == 0 && k < moveCount[1]; ++k) {
            const Move second = moveStack[1][k];
            const MoveUndo beforeSecond = savedState();
            makeMove(second, other);
            if (sameFacts(factsOf(side, 2), target)) {
                moves[1] = second;
                found = 2;
            }
            takeBack(second, other, beforeSecond);
        }
        takeBack(first, side, beforeFirst);
        if (found != 0) {
            moves[0] = first;
            return found;
        }
    }
    return -1;
}

int setUpGame(const char* fen) {
    setPosition(fen);
    book.bookInUse = 0;  // a set-up position never uses the book
    game.length = 0;
    game.next = 0;
    game.fromStart = 0;
    game.positionPlayable = positionIsPlayable();
    return game.positionPlayable;
}

void refuseSetUp(const char* fen) {
    setUpGame(fen);
    game.positionPlayable = 0;
}

void startNewGame(const char* bookPath, BookTextHook unresolved) {
    game.positionPlayable = 1;
    loadBookFrom(bookPath, unresolved);
    const int bookInUse = book.bookInUse;
    setUpGame(StartPositionFen);
    game.fromStart = 1;
    book.bookInUse = bookInUse;
}

int playGameMove(Move move) {
    game.moves[game.next] = move;
    game.undo[game.next] = savedState();
    game.next = (game.next + 1) % GameRecordPlies;
    if (game.length < GameRecordPlies) ++game.length;

    // Held below its cap before the move adds its ply, so that it never passes the cap.
    if (fiftyClockOf(board.plyClock) >= FiftyClockCap) {
        board.plyClock = (FiftyClockCap - 1) << FiftyClockShift | plyIndexOf(board.plyClock);
    }
    makeMove(move, board.sideToMove);
    board.sideToMove ^= 1;
    if (book.bookInUse) pruneBook(move);

    const std::uint64_t key = searchKey();
    board.keyHistory[plyIndexOf(board.plyClock)] = key;
    advanceSearchMemory();

    switch (detectDraw(key, 2)) {
        case DrawByRepetition: return RepetitionDraw;
        case DrawByFiftyMoves: return FiftyMoveDraw;
        case DrawByMaterial: return MaterialDraw;
        default: break;
    }

    const int side = board.sideToMove;
    const int inCheck = generateMoves(checkersOf(side), side, 0);
    if (moveCount[0] != 0) return GameGoesOn;
    if (inCheck != 0) return side == White ? WhiteMated : BlackMated;
    return StalemateDraw;
}

int takeBackGameMove() {
    if (game.length == 0) return 0;
    game.next = (game.next + GameRecordPlies - 1) % GameRecordPlies;
    --game.length;
    board.sideToMove ^= 1;
    takeBack(game.moves[game.next], board.sideToMove, game.undo[game.next]);
    followBookAfterTakeBack();
    return 1;
}

int takeBackGameMoves(int count) {
    if (count < 0 || game.length < count) return 0;
    for (int i = 0; i < count; ++i) takeBackGameMove();
    return 1;
}

const char* resultText(int code) {
    switch (code) {
        case RepetitionDraw: return "1/2-1/2 {Draw by Repetition}";
        case FiftyMoveDraw: return "1/2-1/2 {Draw by Fifty Move Rule}";
        case MaterialDraw: return "1/2-1/2 {Insufficient material}";
        case StalemateDraw: return "1/2-1/2 {Stalemate}";
        case WhiteMated: return "0-1 {Black mates}";
        case BlackMated: return "1-0 {White mates}";
        default: return nullptr;
    }
}

int moveNumber() { return movesPlayedOf(board.plyClock) + 1; }
