// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialects' tests share: a session run with its input from a pipe that stands for
// standard input, and the UCI handshake.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "protocol/version.h"
#include "tests/support.h"

// The largest Hash in MiB, and one more, as text: a 32-bit process can map far less.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define KESTROVE_TEST_HASH_MAX "1048576"
#define KESTROVE_TEST_HASH_BEYOND "1048577"
#else
#define KESTROVE_TEST_HASH_MAX "2048"
#define KESTROVE_TEST_HASH_BEYOND "2049"
#endif

namespace protocoltest {

// The option lines of "uci", in the order of the option table.
#define KESTROVE_TEST_UCI_OPTIONS \
    "option name Hash type spin default 128 min 1 max " KESTROVE_TEST_HASH_MAX "\n" \
    "option name Ponder type check default false\n" \
    "option name OwnBook type check default true\n" \
    "option name Threads type spin default 1 min 1 max 256\n" \
    "option name MultiPV type spin default 1 min 1 max 64\n" \
    "option name Clear Hash type button\n" \
    "option name UCI_AnalyseMode type check default false\n" \
    "option name UCI_LimitStrength type check default false\n" \
    "option name UCI_Elo type spin default 2050 min 800 max 2050\n" \
    "option name Skill Level type spin default 20 min 0 max 20\n" \
    "option name UCI_Chess960 type check default false\n" \
    "option name Move Overhead type spin default 10 min 0 max 5000\n"

inline constexpr const char* UciHandshake =
    "id name " KESTROVE_NAME "\n"
    "id author the Kestrove developers\n" KESTROVE_TEST_UCI_OPTIONS "uciok\n";

// The second dialect's answer to "protover 2": its options, then the feature line.
inline constexpr const char* Protocol2Features =
    "feature option=\"OwnBook -check 1\"\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin 2050 800 2050\"\n"
    "feature option=\"Skill Level -spin 20 0 20\"\n"
    "feature option=\"Move Overhead -spin 10 0 5000\"\n"
    "feature ping=1 setboard=1 playother=1 usermove=0 time=1 draw=0 sigint=0 sigterm=0 reuse=1 analyze=1 colors=0 "
    "smp=1 memory=1 exclude=1 variants=\"normal,fischerandom\" myname=\"" KESTROVE_NAME "\" done=1\n";

// Runs f with input in a pipe that stands for standard input, closed after the input, so that f
// reads it as a front end would have sent it all at once; whatever f leaves unread is read past.
// Returns what f printed.
template <class F>
support::Output withInput(const std::string& input, F&& f) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const int savedInput = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
    const support::Output printed = support::captured(f);
    char rest[256];
    while (readInputLine(rest, sizeof rest) != 0) {
    }
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    return printed;
}

}  // namespace protocoltest
