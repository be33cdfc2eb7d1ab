// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/session.h"

#include "platform/platform.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"

namespace {

constexpr int FirstLineSize = 255;

}  // namespace

int runSession(const EngineOptions& options) {
    char firstLine[FirstLineSize];
    if (!readInputLine(firstLine, FirstLineSize)) return 0;
    if (asksForUci(firstLine)) return runUci(firstLine);
    return runXboard(options, firstLine);
}
