// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/tables.h"

void prepareEngine() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::signal(SIGINT, SIG_IGN);
    buildStaticTables();
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Commands that only UCI has: a front end that sends one first speaks UCI, whatever it sends
// after (Scid sends its saved options and "isready" before "uci").
constexpr const char* uciOnlyCommands[] = {"setoption", "isready", "ucinewgame", "position", "debug", "register"};

}  // namespace

int asksForUci(const char* line) {
    while (isBlank(*line)) ++line;
    std::size_t length = 0;
    while (line[length] != '\0' && !isBlank(line[length])) ++length;
    if (length == 3 && std::strncmp(line, "uci", 3) == 0) {
        for (line += 3; *line != '\0'; ++line) {
            if (!isBlank(*line)) return 0;
        }
        return 1;
    }
    for (const char* command : uciOnlyCommands) {
        if (std::strlen(command) == length && std::strncmp(line, command, length) == 0) return 1;
    }
    return 0;
}
