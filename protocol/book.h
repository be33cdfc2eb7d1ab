// The opening book, read from the file protocol/bookfile.h chooses.
#pragma once

#include "board/types.h"

inline constexpr int BookGames = 1024;
inline constexpr int BookPlies = 32;

extern int bookGameSide[BookGames];  // 0 engine White, 1 engine Black, 2 unused or dropped
extern int bookMoves[BookGames][BookPlies];
extern int bookGameCount[2];
extern int bookInUse;

// Reads the engine's book file again (kesbook.pgn in the working directory unless another was chosen).
void loadBook();
// The same from another file (tests); a file that cannot be read leaves the book empty.
void loadBookFrom(const char* path);
// Writes the chosen book move for the side to move into pvTable[0][0] (0 when none).
void chooseBookMove();
// Drops the games that no longer match after the game move just made.
void pruneBook(Move move);
