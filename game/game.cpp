// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/game.h"

#include "board/fen.h"
#include "board/position.h"
#include "game/book.h"
#include "game/gameboard.h"
#include "game/sameposition.h"
#include "game/settings.h"
#include "game/strength.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "moves/setup.h"
#include "platform/platform.h"
#include "search/draws.h"
#include "search/search.h"
#include "search/threads.h"

GameRecord game;
BoardState gameBoard;

namespace {

// The book matched the game before its last move was taken back only as far as pruning goes:
// games that a later move dropped may fit again. The record holds every move of a game from the
// start position for as long as the book's lines last.
void followBookAfterTakeBack() {
    if (game.bookByPosition) {
        matchBookToPosition(gameBoard);
        return;
    }
    const int plies = game.length;
    if (!game.fromStart || plies >= BookPlies) {
        book.bookInUse = 0;
        return;
    }
    Move line[BookPlies];
    for (int i = 0; i < plies; ++i) line[i] = game.moves[(game.next - plies + i + GameRecordPlies) % GameRecordPlies];
    matchBookToLine(line, plies);
}

// Reads a set-up as the game's rules read it: a text whose castling only Chess960 has is no
// standard chess position.
int setUpByGameRules(BoardState& board, const char* fen) {
    setPosition(board, fen, settings.chess960 ? Chess960Castling : StandardCastling);
    return positionIsPlayable(board) && !board.castling.needsChess960;
}

// The position read only to be compared, and the game's position with moves tried on it; static
// for their size.
BoardState positionRead;
BoardState positionTried;

}  // namespace

int movesToPosition(const char* fen, Move (&moves)[2]) {
    if (!game.positionPlayable) return -1;
    if (!setUpByGameRules(positionRead, fen)) return -1;
    const std::uint64_t target = samePositionKey(positionRead, positionRead.sideToMove);

    BoardState& board = positionTried;
    board = gameBoard;
    const int side = board.sideToMove;
    const int other = side ^ 1;
    if (samePositionKey(board, side) == target) return 0;
    Move firstMoves[MaxMoves];
    int firstCount = 0;
    generateMoves(board, checkersOf(board, side), side, firstMoves, firstCount);
    for (int i = 0; i < firstCount; ++i) {
        const Move first = firstMoves[i];
        const MoveUndo beforeFirst = savedState(board);
        makeMove(board, first, side);
        int found = samePositionKey(board, other) == target ? 1 : 0;
        Move secondMoves[MaxMoves];
        int secondCount = 0;
        generateMoves(board, checkersOf(board, other), other, secondMoves, secondCount);
        for (int k = 0; found == 0 && k < secondCount; ++k) {
            const Move second = secondMoves[k];
            const MoveUndo beforeSecond = savedState(board);
            makeMove(board, second, other);
            if (samePositionKey(board, side) == target) {
                moves[1] = second;
                found = 2;
            }
            takeBack(board, second, other, beforeSecond);
        }
        takeBack(board, first, side, beforeFirst);
        if (found != 0) {
            moves[0] = first;
            return found;
        }
    }
    return -1;
}

int setUpGame(const char* fen) {
    const int playable = setUpByGameRules(gameBoard, fen);
    book.bookInUse = 0;
    book.plyShift = 0;
    game.length = 0;
    game.next = 0;
    game.fromStart = 0;
    game.bookByPosition = 0;
    game.positionPlayable = playable;
    return game.positionPlayable;
}

int setUpGameWithBook(const char* fen) {
    if (!setUpGame(fen)) return 0;
    game.bookByPosition = 1;
    matchBookToPosition(gameBoard);
    return 1;
}

void refuseSetUp(const char* fen) {
    setUpGame(fen);
    game.positionPlayable = 0;
}

void startNewGame(const char* bookPath, BookTextHook unresolved) {
    game.positionPlayable = 1;
    // Each game draws its own sequence for the choice of a limited level.
    seedStrengthDraw(static_cast<std::uint32_t>(wallClockMs()) ^ 0x9E3779B9u);
    loadBookFrom(bookPath, unresolved);
    const int bookInUse = book.bookInUse;
    setUpGame(StartPositionFen);
    game.fromStart = 1;
    book.bookInUse = bookInUse;
}

int playGameMove(Move move) {
    BoardState& board = gameBoard;
    game.moves[game.next] = move;
    game.undo[game.next] = savedState(board);
    game.next = (game.next + 1) % GameRecordPlies;
    if (game.length < GameRecordPlies) ++game.length;

    // Held below its cap before the move adds its ply, so that it never passes the cap.
    if (fiftyClockOf(board.plyClock) >= FiftyClockCap) {
        board.plyClock = (FiftyClockCap - 1) << FiftyClockShift | plyIndexOf(board.plyClock);
    }
    makeMove(board, move, board.sideToMove);
    board.sideToMove ^= 1;
    if (book.bookInUse) pruneBook(move);

    const std::uint64_t key = searchKey(board);
    board.keyHistory[plyIndexOf(board.plyClock)] = key;
    advanceSearchMemory(mainSearch().memory);

    switch (detectDraw(board, key, 2)) {
        case DrawByRepetition: return RepetitionDraw;
        case DrawByFiftyMoves: return FiftyMoveDraw;
        case DrawByMaterial: return MaterialDraw;
        default: break;
    }

    const int side = board.sideToMove;
    Move replies[MaxMoves];
    int replyCount = 0;
    const int inCheck = generateMoves(board, checkersOf(board, side), side, replies, replyCount);
    if (replyCount != 0) return GameGoesOn;
    if (inCheck != 0) return side == White ? WhiteMated : BlackMated;
    return StalemateDraw;
}

int takeBackGameMove() {
    if (game.length == 0) return 0;
    game.next = (game.next + GameRecordPlies - 1) % GameRecordPlies;
    --game.length;
    gameBoard.sideToMove ^= 1;
    takeBack(gameBoard, game.moves[game.next], gameBoard.sideToMove, game.undo[game.next]);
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

int moveNumber() { return movesPlayedOf(gameBoard.plyClock) + 1; }
