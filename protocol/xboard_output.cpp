// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/xboard_output.h"

#include <cstdio>

#include "game/game.h"
#include "game/movetext.h"
#include "search/search.h"

// Formats values handed in by the caller as single text lines on stdout and keeps no state between
// calls; scores are printed unchanged, so any conversion or sign change must happen before the
// call.
void printResult(int code) {
    const char* text = resultText(code);
    if (text != nullptr) std::printf("%s\n", text);
}

void printNoPosition(const char* command) { std::printf("Error (illegal position): %s\n", command); }

void printThinkingLine(const IterationReport& report, int score, int castlingForm) {
    // Six characters per move, five for the longest (e7e8q) and one for the blank after it, plus
    // the closing zero.
    char line[MaxSearchPly * 6 + 1];
    std::printf("%2d %5d %6d %9llu  %s\n", report.depth, score, report.elapsedMs / 10,
                static_cast<unsigned long long>(report.nodes),
                lineText(report.pv, report.pvLength, castlingForm, line, sizeof line));
}

void printStatistics(const ThinkResult& result, int score, int emptyLineFirst) {
    const unsigned long long nodes = result.nodes + result.quiescenceNodes;
    if (emptyLineFirst) std::fputs("\n", stdout);
    std::printf("kibitz W: %d Nodes: %llu QNodes: %llu Evals: %d cs: %d knps: %llu\n", score,
                static_cast<unsigned long long>(result.nodes), static_cast<unsigned long long>(result.quiescenceNodes),
                static_cast<int>(result.evals), result.elapsedMs / 10,
                nodes / static_cast<unsigned long long>(result.elapsedMs + 1));
}
