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

int setUpGame(const char* fen) {
    setPosition(fen);
    book.bookInUse = 0;  // a set-up position never uses the book
    game.length = 0;
    game.next = 0;
    game.positionPlayable = positionIsPlayable();
    return game.positionPlayable;
}

void startNewGame(const char* bookPath, BookTextHook unresolved) {
    game.positionPlayable = 1;
    loadBookFrom(bookPath, unresolved);
    const int bookInUse = book.bookInUse;
    setUpGame(StartPositionFen);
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
