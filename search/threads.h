// SPDX-License-Identifier: GPL-3.0-or-later
// The search records of the engine's threads. The main search runs on the caller's thread; its
// record's ordering memory follows the game from one search to the next.
#pragma once

#include "search/search.h"

SearchState& mainSearch();
