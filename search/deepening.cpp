// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/deepening.h"

#include "board/position.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "platform/platform.h"
#include "search/hashtable.h"
#include "search/score.h"
#include "search/threads.h"

namespace {

// Nodes between two looks at the clock and the caller's poll, as a mask of the node count's low
// bits. The fuzz targets, whose input is a file and so always pending, build with a smaller one.
#ifndef KESTROVE_POLL_MASK
#define KESTROVE_POLL_MASK 0xFFFF
#endif
constexpr std::uint64_t PollMask = KESTROVE_POLL_MASK;
// Helpers look at the main thread's stop much more often, so that they leave soon after it. A
// main search with helpers looks more often too: for the iterations they complete, and so that it
// answers a stop or a ponderhit within a millisecond or so of search even when it shares its
// cores with other work.
constexpr std::uint64_t HelperPollMask = 0x3FF;
// How often a search with fineClock reads the clock (which costs next to nothing), and one with
// finePolls or with helpers asks for input.
constexpr std::uint64_t FineClockMask = 0x3FF;
constexpr std::uint64_t FinePollMask = 0xFFF;

// A guarded search extends checks and forced replies only at plies below the iteration's depth,
// and stores table moves from nodes of less remaining depth than this only where they replace no
// other position's move.
constexpr int GuardedMoveStoreDepth = 3;

// Stores the moves of a line as the table moves of the positions along it, from the root: the
// passes and threads that searched since may have replaced them.
void storeLine(SearchState& s, const Move* line, int length) {
    BoardState& board = s.board;
    PositionCopy root;
    copyPosition(board, root);
    int side = board.sideToMove;
    for (int i = 0; i < length; ++i) {
        storeMove(searchKeyFor(board, side), static_cast<int>(line[i]));
        makeMove(board, line[i], side);
        side ^= 1;
    }
    restorePosition(board, root);
}

// A mate found, or one suffered with stopWhenMated, that no deeper iteration can change.
bool settled(const DeepeningLimits& limits, int depth, int score) {
    return depth >= MateScore - score || (limits.stopWhenMated && depth >= MateScore + score);
}

void reportLine(const SearchState& s, const DeepeningLimits& limits, int depth, int score, const Move* pv,
                int length, int line, int lines, int elapsed) {
    if (limits.report == nullptr) return;
    const std::uint64_t helpers = s.helperCount > 0 ? helperNodes() : 0;
    const IterationReport report{depth, score, s.nodeCount + s.quiescenceNodeCount + helpers, elapsed, pv, length,
                                 line, lines};
    limits.report(report, limits.reportContext);
}

}  // namespace

int searchElapsedMs(const SearchState& s) { return static_cast<int>(currentTimeMs() - s.searchStartMs); }

DeepeningResult iterativeDeepening(SearchState& s, const DeepeningLimits& limits) {
    const int side = s.board.sideToMove;
    const Bitboard rootCheckers = checkersOf(s.board, side);
    // Step 1. A fresh start of the counters, and the limits: how often to read the clock and ask
    // the caller, which depends on whether other threads search the same root.
    s.iterationScores[0] = 0;
    s.iterationDepth = 0;
    s.searchStopped = 0;
    s.nodeCount = 0;
    s.quiescenceNodeCount = 0;
    s.softLimitMs = limits.softLimitMs;
    s.hardLimitMs = limits.hardLimitMs;
    s.nodeLimit = limits.nodeLimit != 0 ? limits.nodeLimit : ~std::uint64_t{0};
    s.pollMask = limits.helperIndex > 0                     ? HelperPollMask
                 : limits.finePolls || limits.threads > 1 ? PollMask & FinePollMask
                                                          : PollMask;
    s.clockMask = limits.fineClock ? s.pollMask & FineClockMask : s.pollMask;
    s.stopPoll = limits.stopPoll;
    s.stopContext = limits.stopContext;
    // Step 2. The root leaves out the excluded moves in every pass (a helper's record holds them
    // already); the main search starts its helpers on that root.
    if (limits.excluded != s.rootSkip) {
        for (int i = 0; i < limits.excludedCount; ++i) s.rootSkip[i] = limits.excluded[i];
    }
    s.rootExcludedCount = limits.excludedCount;
    s.rootSkipCount = limits.excludedCount;
    const int depthLimit = limits.maxDepth < DeepestIteration ? limits.maxDepth : DeepestIteration;
    s.helperCount = limits.threads > 1 && limits.helperIndex == 0 ? startHelpers(s, limits) : 0;
    s.sharedSearch = s.helperCount > 0 || limits.helperIndex > 0;

    // Step 3. One pass of the root per line: the k-th searches the moves that are no first move of
    // lines 1 to k - 1, so its best is the k-th best line. A guarded search finds them all in one
    // pass. Never more lines than the root has moves.
    const int rootMoves = countMoves(s.board, rootCheckers, side) - limits.excludedCount;
    const int lines = limits.lines < 1 ? 1 : limits.lines < rootMoves ? limits.lines : rootMoves > 0 ? rootMoves : 1;
    const int linesAtOnce = lines > 1 && limits.guarded;
    s.followsOthers = s.sharedSearch && lines == 1;

    // With several lines, the first moves of the last iteration's lines, best first: each pass
    // starts from the best of them that it may search (see below).
    Move lastFirsts[MaxMoves] = {};
    int lastFirstCount = 0;
    s.moveStoreDepth = limits.guarded ? GuardedMoveStoreDepth : 0;
    s.rootLineCount = 0;

    DeepeningResult result{};
    int elapsed = 0;
    int& depth = s.iterationDepth;
    depth = depthLimit >= 1 ? 1 : 0;
    while (depth >= 1 && depth <= depthLimit) {
        s.extensionPlies = limits.guarded ? depth : 0;
        int allSettled = 1;
        int line = 0;
        int taken = 0;  // the depth of an iteration another thread completed first
        // Step 4. Several lines in one pass (a guarded search), or one pass per line (Step 5).
        if (linesAtOnce) {
            // Several lines in one pass: the last iteration's lines come first, each stored along
            // its length (the worst first, so that the best keep their entries).
            s.scoreDropped = 0;
            lastFirstCount = s.rootLineCount;
            for (int i = lastFirstCount - 1; i >= 0; --i) {
                lastFirsts[i] = s.rootLines[i].pv[0];
                storeLine(s, s.rootLines[i].pv, s.rootLines[i].length);
            }
            s.rootGuard = lastFirstCount > 0 ? lastFirsts[0] : 0;
            s.rootGuardDone = 0;
            const int score = searchRootLines(s, rootCheckers, side, depth, lines, lastFirsts, lastFirstCount);
            elapsed = searchElapsedMs(s);
            // Stopped: only the best line may count, as a stopped pass of one line does.
            const int found = !s.searchStopped ? s.rootLineCount
                              : s.rootLineCount > 0 && (s.rootGuard == 0 || s.rootLines[0].pv[0] == s.rootGuard ||
                                                        s.rootGuardDone)
                                  ? 1
                                  : 0;
            if (found == 0) s.pvLength[0] = 0;
            if (found > 0) {
                s.iterationScores[depth] = score;
                result.pvLength = s.pvLength[0];
                for (int i = 0; i < result.pvLength; ++i) result.pv[i] = s.pvTable[0][i];
                if (s.sharedSearch && !s.searchStopped) mainFinishedIteration(depth, score, s.pvTable[0], s.pvLength[0]);
            }
            for (int i = 0; i < found; ++i) {
                const RootLine& l = s.rootLines[i];
                reportLine(s, limits, depth, l.score, l.pv, l.length, i + 1, lines, elapsed);
                if (!settled(limits, depth, l.score)) allSettled = 0;
            }
            // A stopped pass leaves no lines for the next iteration.
            if (s.searchStopped) s.rootLineCount = 0;
            line = found;
        }
        // Step 5. One pass per line, each leaving out the first moves of the lines before it. A
        // shared search may find its iteration completed by another thread and go on from there.
        for (; line < lines && !linesAtOnce; ++line) {
            s.rootSkipCount = s.rootExcludedCount + line;
            s.scoreDropped = 0;
            // The root's table move is the best move of the pass before, which a later pass
            // leaves out; without a good first move a pass searches every move with an open
            // window. Start it from the best move of the last iteration that it may search.
            s.rootGuard = line == 0 && result.pvLength > 0 ? result.pv[0] : 0;
            if (lines > 1) {
                s.rootGuard = 0;
                for (int i = 0; i < lastFirstCount; ++i) {
                    if (!rootSkips(s, lastFirsts[i])) {
                        storeMove(searchKeyFor(s.board, side), static_cast<int>(lastFirsts[i]));
                        s.rootGuard = lastFirsts[i];
                        break;
                    }
                }
            } else if (limits.guarded) {
                storeLine(s, result.pv, result.pvLength);
            }
            s.rootGuardDone = 0;
            int score = search(s, rootCheckers, side, depth, 0, -MateScore, MateScore, 1, 0);
            if (s.iterationTaken) {
                // Another thread has completed this iteration or a deeper one. A helper goes on
                // to the next; the main search takes that line as its own and reports it.
                s.iterationTaken = 0;
                s.searchStopped = 0;
                FinishedIteration finished;
                takeFinishedIteration(finished);
                taken = finished.depth;
                if (limits.helperIndex > 0) break;
                for (int d = depth; d < finished.depth; ++d) s.iterationScores[d] = finished.score;
                depth = finished.depth;
                s.extensionPlies = limits.guarded ? depth : 0;
                score = finished.score;
                s.pvLength[0] = finished.pvLength;
                for (int i = 0; i < finished.pvLength; ++i) s.pvTable[0][i] = finished.pv[i];
            }
            if (line == 0) s.iterationScores[depth] = score;
            if (line == 0 && s.sharedSearch && limits.helperIndex == 0 && !s.searchStopped && !taken) {
                mainFinishedIteration(depth, score, s.pvTable[0], s.pvLength[0]);
            }
            elapsed = searchElapsedMs(s);
            // A stopped pass counts only when its line cannot be weaker than the move it was to
            // search first: that move is its line, or its search was completed. (When the root's
            // table entry is lost, the pass starts elsewhere, and a move it took before the stop
            // may be far worse than the one it never reached.)
            const int stoppedShort = s.searchStopped && s.pvLength[0] > 0 && s.rootGuard != 0 &&
                                     s.pvTable[0][0] != s.rootGuard && !s.rootGuardDone;
            if (stoppedShort) s.pvLength[0] = 0;
            // Stopped before any root move raised alpha: the line of the last pass stands.
            if (s.searchStopped && s.pvLength[0] == 0) break;
            if (s.pvLength[0] > 0) {
                if (line == 0) {
                    result.pvLength = s.pvLength[0];
                    for (int i = 0; i < result.pvLength; ++i) result.pv[i] = s.pvTable[0][i];
                }
                s.rootSkip[s.rootExcludedCount + line] = s.pvTable[0][0];
                reportLine(s, limits, depth, score, s.pvTable[0], s.pvLength[0], line + 1, lines, elapsed);
            }
            if (!settled(limits, depth, score)) allSettled = 0;
            if (s.searchStopped) break;
        }
        // Step 6. Deeper or done: a helper that was overtaken goes on past the completed
        // iteration; a stop, a settled mate or half the soft limit spent ends the deepening.
        if (taken && limits.helperIndex > 0) {
            if (taken > depth) depth = taken;
            ++depth;
            continue;
        }
        if (lines > 1 && line == lines && !linesAtOnce) {
            lastFirstCount = lines;
            for (int i = 0; i < lines; ++i) lastFirsts[i] = s.rootSkip[s.rootExcludedCount + i];
        }
        // Stopped before the best line of this iteration: the previous iteration's line stands.
        if (line == 0 && s.searchStopped && s.pvLength[0] == 0) {
            --depth;
            break;
        }
        if (allSettled || s.searchStopped || static_cast<std::uint64_t>(elapsed) > s.softLimitMs / 2) break;
        ++depth;
    }
    // Step 7. The record left for the next search, the helpers stopped, and the result: the deepest
    // iteration with a line. The next search, or a search of a node of its own, leaves nothing out
    // unless told to.
    s.rootSkipCount = 0;
    s.rootExcludedCount = 0;
    s.extensionPlies = 0;
    s.moveStoreDepth = 0;
    s.followsOthers = 0;

    if (s.helperCount > 0) stopHelpers();
    result.elapsedMs = elapsed;
    // A finished run leaves depth one past the last iteration; a stopped one at it.
    int reported = depth < depthLimit ? depth : depthLimit;
    if (reported < 0) reported = 0;
    result.depth = reported;
    result.score = s.iterationScores[reported];
    result.bestMove = depth >= 1 && result.pvLength > 0 ? result.pv[0] : 0;
    return result;
}

int searchToDepth(SearchState& s, int depth) {
    s.searchStartMs = currentTimeMs();
    DeepeningLimits limits{};
    limits.maxDepth = depth;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    return iterativeDeepening(s, limits).score;
}
