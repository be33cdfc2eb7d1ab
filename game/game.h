// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the front end sees it: its position, the moves played since the position was set
// up, and what each move did to the game.
#pragma once

#include "board/types.h"
#include "game/book.h"
#include "moves/makemove.h"

enum GameResult : int {
    GameGoesOn = 0,
    RepetitionDraw = 1,
    FiftyMoveDraw = 2,
    MaterialDraw = 3,
    StalemateDraw = 4,
    WhiteMated = 5,
    BlackMated = 6,
};

// The fifty-move clock stops counting here: every count from a hundred plies on means the same, and
// the packed clock must not overflow in a game of any length.
inline constexpr int FiftyClockCap = 1 << 16;

// Moves the record keeps for taking back; older ones can no longer be taken back.
inline constexpr int GameRecordPlies = KeyHistorySize;

struct GameRecord {
    int positionPlayable = 1;  // 0 after a set-up the engine refuses to play from
    int fromStart = 0;         // the game began at the start position of a new game, not a set-up
    int bookByPosition = 0;    // the set-up looks its position up in the book (setUpGameWithBook)
    int length = 0;            // moves that can be taken back
    int next = 0;              // the slot of the next move
    Move moves[GameRecordPlies];
    MoveUndo undo[GameRecordPlies];
};

extern GameRecord game;

// Sets up the position of a FEN text as a new game with nothing to take back; the book is off.
// Castling rights are read by the rules of the settings' game (standard chess or Chess960); in
// standard chess a text whose rights only Chess960 has is refused. Returns whether the engine can
// play from it (game.positionPlayable).
int setUpGame(const char* fen);

// The same for a position a front end sends without the moves that led to it: when a book game
// reaches it, the book answers from there (and again from where a take-back returns to).
int setUpGameWithBook(const char* fen);

// A set-up the engine refuses: the text is read as setUpGame reads it, but the engine plays no
// move from it (game.positionPlayable 0) until the next set-up or new game.
void refuseSetUp(const char* fen);

// The moves, at most two, that lead from the game's position to the position of a FEN text: 0
// when it is the game's position, 1 or 2 when that many legal moves reach it (written to moves),
// -1 when it is neither or either position is one the engine cannot play. The placement, the side
// to move and the castling rights must be the same, and the en-passant target too where a capture
// could use it. Changes nothing.
int movesToPosition(const char* fen, Move (&moves)[2]);

// A new game from the start position, the book read again from bookPath (null or unreadable: no
// book); unresolved hears of book texts that name no legal move.
void startNewGame(const char* bookPath, BookTextHook unresolved);

// Makes a legal move of the side to move as a move of the game: the position, the repetition
// history, the book and the search's ordering memory follow it. Returns a GameResult.
int playGameMove(Move move);

// Takes back the last move of the game, the position and the repetition history exactly as they
// were before it. Returns 0 when there is no move to take back (the start of the game, or the
// set-up position), else 1. In a game from the start position the book then follows the moves
// that stand, within its plies, and in a game set up with the book the book looks up the position
// taken back to; otherwise it stays off.
int takeBackGameMove();

// Takes back the last count moves, or none when fewer can be taken back. Returns whether it did.
int takeBackGameMoves(int count);

// The result line for a game-ending code, such as "0-1 {Black mates}"; null for GameGoesOn.
const char* resultText(int code);

// The move a game move would be numbered with: full moves since the start, plus one.
int moveNumber();
