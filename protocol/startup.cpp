// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/tables.h"
#include "search/hashtable.h"

void prepareEngine() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::signal(SIGINT, SIG_IGN);
    buildStaticTables();
    clearHashTables();
}

int asksForUci(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    if (std::strncmp(line, "uci", 3) != 0) return 0;
    for (line += 3; *line != '\0'; ++line) {
        if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return 0;
    }
    return 1;
}
