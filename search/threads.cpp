// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

namespace {

// Zero-initialised static storage: the record costs nothing until a search touches it.
SearchState mainRecord;

}  // namespace

SearchState& mainSearch() { return mainRecord; }
