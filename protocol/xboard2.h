// SPDX-License-Identifier: GPL-3.0-or-later
// The second version of the xboard protocol, which a front end chooses by sending "protover" with
// a number of 2 or more: the feature line, "move" lines, ping, analysis, hints, take-backs and the
// texts of the protocol's own document.
#pragma once

#include "protocol/loopcode.h"

// 1 when the text is "protover N" with N of 2 or more.
int asksForProtocol2(const char* line);

// 1 once the front end has chosen the second version.
int protocol2Chosen();

// Switches to the second version from here on: a fresh dialect state, and the feature line.
void enterProtocol2();
// Back to the classic dialect, as every session starts, with nothing left of an earlier one.
void leaveProtocol2();

// Executes one line of the second version (line end included or not). Returns LoopQuit for
// "quit", else LoopContinue.
int executeProtocol2(char* line);

// The session from here on, until "quit" or the end of input, reading the input itself; returns
// the exit status.
int runProtocol2();
