// SPDX-License-Identifier: GPL-3.0-or-later
// A whole session with a front end: the first line that tells a dialect chooses it.
#pragma once

struct EngineOptions;

// Reads the first line and runs the UCI dialect when it asks for UCI ("uci", or a command only UCI
// has), else the xboard dialects, which hand the session to UCI when a UCI line comes before any
// line they could use. Runs until "quit" or the end of input; returns the exit status.
int runSession(const EngineOptions& options);
