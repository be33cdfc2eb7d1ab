// Applying a move incrementally. Making the same move a second time takes it back, except for
// stateFlags, plyClock and materialBalance, which the caller saves and restores.
#pragma once

#include "board/position.h"
#include "board/types.h"

void makeMove(Move move, int side);

// What making a move a second time cannot restore by itself.
struct MoveUndo {
    int stateFlags;
    int plyClock;
    int materialBalance;
};

inline MoveUndo savedState() { return MoveUndo{board.stateFlags, board.plyClock, board.materialBalance}; }
inline void restoreState(const MoveUndo& saved) {
    board.stateFlags = saved.stateFlags;
    board.plyClock = saved.plyClock;
    board.materialBalance = saved.materialBalance;
}
// Takes back a move made with makeMove from the state saved before it.
inline void takeBack(Move move, int side, const MoveUndo& saved) {
    makeMove(move, side);
    restoreState(saved);
}
