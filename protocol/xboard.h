// The xboard dialect: the command reader, the replies and search output it prints, and the main
// loop that decides between thinking, pondering and reading.
#pragma once

// Executes one line already read (line end included, as read); returns the loop code: -2 quit,
// -1 nothing further to do, 0 a move was played and the game goes on, 1-6 a move ended the game.
int executeCommand(char* line);
// Reads and executes one line; the same codes. At end of input the program exits with status 0.
int readCommand();
void mainLoop();
// The engine's turn: think, print the thinking lines, the move and its statistics, play the move.
// Returns the game-move code, or -1 when the side to move has no legal move.
int thinkAndPlay();
// A search on the opponent's time with its thinking lines, until input arrives; returns -1.
int ponder();
// Start-up: tables, hash tables, book, command line. Then call mainLoop.
void startEngine(int argc, char** argv);
