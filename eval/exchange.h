// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange value of a move on its destination square, for the mover.
#pragma once

#include "board/types.h"

int staticExchange(Move move);
