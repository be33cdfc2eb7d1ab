// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book: the games of a PGN file in which a player tag names the engine, kept as the
// move words of their first plies.
#pragma once

#include "board/position.h"
#include "board/types.h"

inline constexpr int BookGames = 1024;
inline constexpr int BookPlies = 32;
inline constexpr int NoEngineGame = 2;

struct OpeningBook {
    int bookGameSide[BookGames];  // 0 engine White, 1 engine Black, 2 no engine tag or dropped
    int bookMoves[BookGames][BookPlies];
    int bookGameCount[2];
    int bookInUse;
    int loadedGameSide[BookGames];  // bookGameSide as the file gave it, before any game was dropped
    // The book's lines are at ply plyIndex + plyShift when the game is at plyIndex: 0 for a game
    // from the start position, else what a set-up position's move number and the ply it has in
    // the book games differ by.
    int plyShift;
};

extern OpeningBook book;

// Whether the book has moves for the game: it is in use, and the game is standard chess (its games
// are).
int bookAnswers();

// Told of a move text in the book that resolves to no legal move; wellFormed is 1 when the text
// fits the move grammar (it then names an illegal move), 0 when it is no move at all.
using BookTextHook = void (*)(const char* text, int wellFormed);

// Reads the book from the file at path (null or unreadable: an empty book). The book's lines are
// replayed on the board from the start position, which they leave behind, without touching the
// game record; the book is in use afterwards when it holds a game for either side.
void loadBookFrom(const char* path, BookTextHook unresolved);
// The book move for the side to move, chosen at random among the live games with the numbers of
// bookDraw (0 when none).
Move chooseBookMove();
// Drops the games that no longer match after the game move just made.
void pruneBook(Move move);
// Takes up again every loaded game whose first plies are the given moves of a game from the start
// position and that goes on after them, and drops the rest; the book is in use afterwards when a
// game is left for either side. For a game that has taken moves back.
void matchBookToLine(const Move* moves, int count);
// Takes up every loaded game in which the position occurs (the same for the game, whatever its
// move counters say) and that goes on after it, and drops the rest: for a position set up without
// the moves that led to it. Games that reach it at the ply its move number gives are taken, else
// those that reach it soonest. The book is in use afterwards when a game is left for either side.
void matchBookToPosition(const BoardState& board);
// The ply of the book's lines that a game position with this clock stands at; out of 0..BookPlies
// - 1 when none.
int bookPlyOf(int plyClock);
