// SPDX-License-Identifier: GPL-3.0-or-later
// What executing a line from the front end, or a turn of the engine, leaves a dialect's loop to do.
#pragma once

// The codes from 0 up are those of a move just played (GameResult, game/game.h): GameGoesOn, or
// the result that ended the game. Only the classic dialect's loop reads them; to the others every
// code but LoopQuit means the next line.
enum LoopCode : int {
    LoopQuit = -2,      // "quit", or the end of input: the session ends
    LoopContinue = -1,  // nothing more to do: the next line
};
