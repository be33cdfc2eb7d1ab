// SPDX-License-Identifier: GPL-3.0-or-later
// What every dialect needs before it reads its first command.
#pragma once

// Unbuffered standard input and output, so that every line reaches the front end at once; the
// interrupt signal ignored (front ends send it to interrupt a search, which any input does here);
// the lookup tables. The transposition tables are set up later, when the first search or the
// front end's first wait for the engine needs them, at the size asked for by then.
void prepareEngine();

// 1 when a line asks for the UCI dialect: "uci" alone (blanks and line end aside), or a line whose
// first word is a command only UCI has (setoption, isready, ucinewgame, position, debug,
// register). The session's first line that tells a dialect chooses it.
int asksForUci(const char* line);
