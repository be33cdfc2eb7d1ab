// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/deepening.h"

#include "board/position.h"
#include "moves/attacks.h"
#include "platform/platform.h"
#include "search/score.h"

int searchElapsedMs() { return static_cast<int>(currentTimeMs() - searchState.searchStartMs); }

DeepeningResult iterativeDeepening(const DeepeningLimits& limits) {
    const int side = board.sideToMove;
    const Bitboard rootCheckers = checkersOf(side);
    searchState.iterationScores[0] = 0;
    searchState.iterationDepth = 0;
    searchState.searchStopped = 0;
    searchState.nodeCount = 0;
    searchState.quiescenceNodeCount = 0;
    searchState.softLimitMs = limits.softLimitMs;
    searchState.hardLimitMs = limits.hardLimitMs;
    searchState.nodeLimit = limits.nodeLimit != 0 ? limits.nodeLimit : ~std::uint64_t{0};
    searchState.stopPoll = limits.stopPoll;
    searchState.stopContext = limits.stopContext;

    DeepeningResult result{};
    const int depthLimit = limits.maxDepth < DeepestIteration ? limits.maxDepth : DeepestIteration;
    int elapsed = 0;
    int& depth = searchState.iterationDepth;
    depth = depthLimit >= 1 ? 1 : 0;
    while (depth >= 1 && depth <= depthLimit) {
        searchState.scoreDropped = 0;
        const int score = search(rootCheckers, side, depth, 0, -MateScore, MateScore, 1, 0);
        searchState.iterationScores[depth] = score;
        elapsed = searchElapsedMs();
        // Stopped before any root move raised alpha: the previous iteration's line stands.
        if (searchState.searchStopped && searchState.pvLength[0] == 0) {
            --depth;
            break;
        }
        if (searchState.pvLength[0] > 0) {
            result.pvLength = searchState.pvLength[0];
            for (int i = 0; i < result.pvLength; ++i) result.pv[i] = searchState.pvTable[0][i];
            if (limits.report != nullptr) {
                const IterationReport report{depth, score, searchState.nodeCount + searchState.quiescenceNodeCount,
                                             elapsed, result.pv, result.pvLength};
                limits.report(report, limits.reportContext);
            }
        }
        const int mateSettled = depth >= MateScore - score || (limits.stopWhenMated && depth >= MateScore + score);
        if (mateSettled || searchState.searchStopped ||
            static_cast<std::uint64_t>(elapsed) > searchState.softLimitMs / 2) {
            break;
        }
        ++depth;
    }

    result.elapsedMs = elapsed;
    // A finished run leaves depth one past the last iteration; a stopped one at it.
    int reported = depth < depthLimit ? depth : depthLimit;
    if (reported < 0) reported = 0;
    result.depth = reported;
    result.score = searchState.iterationScores[reported];
    result.bestMove = depth >= 1 ? searchState.pvTable[0][0] : 0;
    return result;
}

int searchToDepth(int depth) {
    searchState.searchStartMs = currentTimeMs();
    DeepeningLimits limits{};
    limits.maxDepth = depth;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    return iterativeDeepening(limits).score;
}
