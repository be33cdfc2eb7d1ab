// Game-control settings, the command reader and the main loop.
#pragma once

extern int engineSide;  // -1 none (force mode), else the side the engine plays
extern int maxDepth;
extern int timeLeft;  // centiseconds
extern int movesPerControl;
extern int incrementSeconds;
extern int ponderEnabled;
extern int postEnabled;
extern int positionPlayable;  // 0 after a set-up the engine refuses to play from

// Reads and executes one line; returns the loop code (-2 quit, -1 nothing, 0 move, 1-6 game end).
// At end of input the program exits with status 0.
int readCommand();
// Executes one line already read; the same codes.
int executeCommand(char* line);
void mainLoop();
// Start-up: tables, hash tables, book, command line. Returns nothing; then call mainLoop.
void startEngine(int argc, char** argv);
