// SPDX-License-Identifier: GPL-3.0-or-later
// A whole session with a front end: its first line chooses the dialect.
#pragma once

struct EngineOptions;

// Reads the first line and runs the UCI dialect when it is "uci", else the xboard dialects, until
// "quit" or the end of input. Returns the exit status.
int runSession(const EngineOptions& options);
