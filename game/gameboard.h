// SPDX-License-Identifier: GPL-3.0-or-later
// The game's position. The game layer owns it and changes it only by the game's own moves and
// set-ups; a search works on a copy of it.
#pragma once

#include "board/position.h"

extern BoardState gameBoard;
