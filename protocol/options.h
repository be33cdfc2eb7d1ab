// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's command line: the "-sd" form front ends have always used, and GNU-style options.
#pragma once

#include <cstdio>

#include "game/settings.h"
#include "protocol/version.h"
#include "search/hashtable.h"

inline constexpr const char* EngineVersion = KESTROVE_NAME;
inline constexpr int OptionsTextLimit = 256;     // bytes of the -sd position and of a message

enum OptionsAction : int {
    OptionsRun,      // start the engine with these settings
    OptionsHelp,     // print the usage and exit 0
    OptionsVersion,  // print the version and exit 0
    OptionsBench,    // run the bench, print its signature and speed, and exit 0
    OptionsError,    // print the message and exit 2
};

struct EngineOptions {
    OptionsAction action = OptionsRun;
    int fixedDepth = 0;  // 1 after -sd: the clock no longer limits the search
    int depth = -1;      // the -sd depth; -1 keeps the engine's own
    char fen[OptionsTextLimit] = {};    // the -sd position, its fields joined by blanks; empty for none
    const char* bookFile = nullptr;     // --book; null for the usual search
    int hashMegabytes = 0;              // --hash; 0 keeps the tables' built-in size
    int threads = 0;                    // --threads; 0 keeps the one search thread
    int elo = 0;                        // --elo; 0 plays at full strength
    int moveOverheadMs = -1;            // --move-overhead; -1 keeps the default
    char error[OptionsTextLimit] = {};  // the one-line message for OptionsError
};

// Reads the arguments after the program name. The first problem found ends the reading, and so
// does --help or --version.
EngineOptions parseOptions(int argc, char** argv);

// argv[0] without its folder, for the messages; "kestrove" when there is none.
const char* programNameOf(const char* argv0);

void printUsage(std::FILE* out, const char* programName);

// Parses the command line; answers --help and --version on standard output and exits 0, reports a
// problem in one line on standard error and exits 2, and otherwise returns the settings (or the
// bench, for the caller to run).
EngineOptions readEngineOptions(int argc, char** argv);
