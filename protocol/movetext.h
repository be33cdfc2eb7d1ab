// Moves as text: reading the front end's and the book's moves, printing the engine's.
#pragma once

#include "board/types.h"

// Finds the legal move of side the text names and plays it as a game move. Returns -1 when the
// text is no move or names no legal move, else the game-move code.
int playTextMove(char* text, int side, Move& move);
void printMove(Move move);
void printPrincipalVariation();
