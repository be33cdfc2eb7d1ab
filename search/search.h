// The principal-variation search and the state it shares with the think driver.
#pragma once

#include <cstdint>

#include "board/types.h"

extern std::uint64_t nodeCount;
extern int searchStopped;
extern int scoreDropped;
extern std::uint64_t searchStartMs;
extern std::uint64_t softLimitMs;
extern std::uint64_t hardLimitMs;
extern int iterationDepth;
extern int iterationScores[64];
extern int killerMoves[128];
extern int historyCounts[4096];
extern int pvTable[64][64];
extern int pvLength[64];
// 1: the search also stops when input is pending. The bench and the tests clear it, so that
// nothing on standard input can cut their searches short.
extern int inputPollEnabled;

// 1 when a move word taken from the move table could be the generator's for side here: the right
// piece on its origin, the captured kind on its target, a reachable target, a castling right with
// a free and safe path. The search also rejects it when it leaves the own king attacked. A table
// entry is trusted by its key; this keeps a key collision from ever making the board inconsistent.
int tableMoveFits(Move move, int side, Bitboard checkers);

int search(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed);

// Forget killers and history, as after every game move; also used for a fresh start.
void clearSearchMemory();
