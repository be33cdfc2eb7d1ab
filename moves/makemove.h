// Applying a move incrementally. Making the same move a second time takes it back, except for
// stateFlags, plyClock and materialBalance, which the caller saves and restores.
#pragma once

#include "board/types.h"

void makeMove(Move move, int side);
