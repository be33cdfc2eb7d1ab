// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/session.h"

#include <cstring>

#include "platform/platform.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"

namespace {

// The first line is read as UCI reads its lines, since it may be UCI's ("position ... moves" with
// a whole game); the xboard dialects take lines of at most this many characters, as they read them.
constexpr std::size_t XboardLineLength = 254;

char firstLine[UciLineSize];

}  // namespace

int runSession(const EngineOptions& options) {
    if (!readInputLine(firstLine, UciLineSize)) return 0;
    if (asksForUci(firstLine)) return runUci(firstLine);
    if (std::strlen(firstLine) > XboardLineLength) firstLine[XboardLineLength] = '\0';
    return runXboard(options, firstLine);
}
