/*
 * Turns the current position and clock into one played move, or into a bare search score. The
 * clock becomes two limits, a book move is tried first, and otherwise the root is searched one ply
 * deeper at a time until a limit, a stop or a forced result ends the loop. Everything passes
 * through shared globals: the counters and limits must be set before search() runs, and the chosen
 * move is read back from the head of pvTable.
 */
#include "search/think.h"

#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "eval/evaluate.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "protocol/book.h"
#include "protocol/driver.h"
#include "protocol/gameend.h"
#include "protocol/movetext.h"
#include "protocol/platform.h"
#include "search/quiescence.h"
#include "search/search.h"

namespace {

// The deepest iteration the per-ply tables can hold.
constexpr int DeepestIteration = 63;
// Runs through the same formula as a real clock: at 32 moves to go it gives a soft limit of
// 31249999 ms, over eight hours.
constexpr std::int64_t PonderBudgetCs = 99999999;

// Score 0 is cleared too, because the report reads it when no iteration ran, as after a book move.
void resetCounters() {
    iterationScores[0] = 0;
    iterationDepth = 0;
    searchStopped = 0;
    evalCount = 0;
    nodeCount = 0;
    quiescenceNodeCount = 0;
}

int elapsedMs() { return static_cast<int>(currentTimeMs() - searchStartMs); }

// Caps from above only; zero or a negative depth passes through, and the deepening loops then run
// no iteration.
int iterationLimit(int depth) { return depth < DeepestIteration ? depth : DeepestIteration; }

// Compares whole move words with the list last generated for that ply, so it must run before that
// list is overwritten.
int isListed(Move move, int ply) {
    for (int i = 0; i < moveCount[ply]; ++i) {
        if (moveStack[ply][i] == move) return 1;
    }
    return 0;
}

}  // namespace

TimeLimits computeTimeLimits(std::int64_t budgetCs, int perControl, int increment, int plyClock) {
    // A clock that has run out (front ends send negative times) leaves no budget, not a huge one.
    if (budgetCs < 0) budgetCs = 0;
    const int movesPlayed = (plyClock >> 1) & 0x3FF;
    // Runs from 2 to perControl + 1, so it is never a zero divisor: with 40 moves per control, 10
    // played leave 31, and 40 played start again at 41.
    const std::int64_t movesToGo = perControl > 0 ? perControl - movesPlayed % perControl + 1 : 32;
    // Centiseconds times 10 are milliseconds: 30000 cs over 31 moves gives 9677 ms.
    std::int64_t soft = budgetCs * 10 / movesToGo + static_cast<std::int64_t>(increment) * 1000;
    if (soft < 0) soft = 0;
    // Twice the centiseconds, read as milliseconds, is a fifth of the budget: 30000 cs allows
    // 60000 ms. With an increment it is three tenths.
    const std::int64_t hard = budgetCs * (increment != 0 ? 3 : 2);
    return TimeLimits{static_cast<std::uint64_t>(soft), static_cast<std::uint64_t>(hard)};
}

int think(int pondering) {
    const int side = board.sideToMove;
    const Bitboard rootCheckers = attackersOf(board.kingSquare[side], side);
    // Mated or stalemated already: there is nothing to search or play.
    generateMoves(rootCheckers, side, 0);
    if (moveCount[0] == 0) return -1;
    const Move firstLegalMove = moveStack[0][0];

    resetCounters();
    const std::int64_t budget = pondering ? PonderBudgetCs : timeLeft;
    const TimeLimits limits = computeTimeLimits(budget, movesPerControl, incrementSeconds, board.plyClock);
    softLimitMs = limits.softMs;
    hardLimitMs = limits.hardMs;
    searchStartMs = currentTimeMs();
    std::srand(static_cast<unsigned>(searchStartMs & 0xFFFFFFFFu));

    const int depthLimit = iterationLimit(maxDepth);
    int elapsed = 0;
    int fromBook = 0;
    if (bookInUse) {
        // Without book games for this side the book is switched off for later calls as well.
        if (bookGameCount[side] == 0) {
            bookInUse = 0;
        } else {
            chooseBookMove();
            elapsed = elapsedMs();
            // A book line that does not fit the game is searched instead of played.
            fromBook = pvTable[0][0] != 0 && isListed(pvTable[0][0], 0);
        }
    }

    if (!fromBook) {
        iterationDepth = depthLimit >= 1 ? 1 : 0;
        while (iterationDepth >= 1 && iterationDepth <= depthLimit) {
            scoreDropped = 0;
            const int score = search(rootCheckers, side, iterationDepth, 0, -32000, 32000, 1, 0);
            iterationScores[iterationDepth] = score;
            elapsed = elapsedMs();
            // Stopped without a line, this iteration does not count. Stepping back from 1 gives 0,
            // which selects the first legal move below.
            if (searchStopped && pvLength[0] == 0) {
                --iterationDepth;
                break;
            }
            if (postEnabled && pvLength[0] > 0) {
                std::printf("%2d %5d %6d %9llu  ", iterationDepth, score, elapsed / 10,
                            static_cast<unsigned long long>(nodeCount + quiescenceNodeCount));
                printPrincipalVariation();
                std::printf("\n");
            }
            // A score near 32000 ends the loop once the depth reaches the distance: 31995 stops
            // from iteration 5 on. Another iteration starts only while at most half the soft limit
            // is used.
            if (iterationDepth >= 32000 - score || searchStopped ||
                static_cast<std::uint64_t>(elapsed) > softLimitMs / 2) {
                break;
            }
            ++iterationDepth;
        }
        if (iterationDepth == 0) {
            // No iteration produced a line (a depth limit below one, or a first iteration cut
            // short): the first legal move stands in.
            pvTable[0][0] = firstLegalMove;
            elapsed = elapsedMs();
        }
    }

    if (pondering) return -1;

    const Move move = pvTable[0][0];
    std::printf("%d. ... ", ((board.plyClock >> 1) & 0x3FF) + 1);
    printMove(move);
    std::printf("\n");
    if (postEnabled) {
        // A loop that ran to its end leaves iterationDepth one past the limit, so the smaller
        // value picks the last score stored.
        int reported = iterationDepth < depthLimit ? iterationDepth : depthLimit;
        if (reported < 0) reported = 0;
        const unsigned long long nodes = nodeCount + quiescenceNodeCount;
        // Nodes per millisecond equal thousands per second; the added 1 keeps a search of 0 ms
        // from dividing by zero.
        std::printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %d cs: %d knps: %llu\n", iterationScores[reported],
                    static_cast<unsigned long long>(nodeCount), static_cast<unsigned long long>(quiescenceNodeCount),
                    static_cast<int>(evalCount), elapsed / 10, nodes / static_cast<unsigned long long>(elapsed + 1));
    }
    return playGameMove(move);
}

// Leaves out the book and the fallback move. A depth below one returns 0 without searching, and a
// stopped search returns the score of the interrupted iteration.
int searchToDepth(int depth) {
    const int side = board.sideToMove;
    const Bitboard rootCheckers = attackersOf(board.kingSquare[side], side);
    resetCounters();
    softLimitMs = ~std::uint64_t{0};
    hardLimitMs = ~std::uint64_t{0};
    searchStartMs = currentTimeMs();

    const int depthLimit = iterationLimit(depth);
    int score = 0;
    iterationDepth = depthLimit >= 1 ? 1 : 0;
    while (iterationDepth >= 1 && iterationDepth <= depthLimit) {
        scoreDropped = 0;
        score = search(rootCheckers, side, iterationDepth, 0, -32000, 32000, 1, 0);
        iterationScores[iterationDepth] = score;
        if (searchStopped || iterationDepth >= 32000 - score) break;
        ++iterationDepth;
    }
    return score;
}
