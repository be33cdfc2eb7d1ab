// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/think.h"

#include <chrono>
#include <thread>

#include "board/position.h"
#include "eval/evaluate.h"
#include "game/book.h"
#include "game/bookdraw.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/linesets.h"
#include "game/settings.h"
#include "game/strength.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "platform/platform.h"
#include "search/hashtable.h"
#include "search/threads.h"

namespace {

constexpr std::int64_t PonderBudgetCs = 99999999;

// The search that chooseMove runs, or ran last: what a ponderhit and the wait for a level's move
// time need of it.
struct ActiveThink {
    int searching;  // inside the deepening now
    SearchClock clock;
    StrengthLevel level;
    TimeLimits time;  // the limits in force
    std::uint64_t startMs;
    int rootPlyClock;  // the game's ply clock at the root
};

ActiveThink active;

bool isListed(Move move, const Move* list, int count) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == move) return true;
    }
    return false;
}

// The lines of a search that reports several, as the front end is shown them.
LineSets lineSets;

void takeLine(ThinkResult& result, const ReportedLine& line) {
    result.move = line.pv[0];
    result.score = line.score;
    result.depth = line.depth;
    result.pvLength = line.pvLength;
    for (int i = 0; i < line.pvLength; ++i) result.pv[i] = line.pv[i];
}

bool sameLine(const ReportedLine& a, const ReportedLine& b) {
    if (a.depth != b.depth || a.score != b.score || a.pvLength != b.pvLength) return false;
    for (int i = 0; i < a.pvLength; ++i) {
        if (a.pv[i] != b.pv[i]) return false;
    }
    return true;
}

// The first legal move the request leaves in; 0 when it leaves none.
Move firstMoveLeft(const ThinkRequest& request, const Move* legal, int count) {
    for (int i = 0; i < count; ++i) {
        if (!isListed(legal[i], request.excluded, request.excludedCount)) return legal[i];
    }
    return 0;
}

}  // namespace

SearchClock gameClock(int pondering) {
    SearchClock clock{};
    clock.timed = 1;
    clock.timeLeftCs = pondering ? PonderBudgetCs : settings.timeLeft;
    clock.incrementMs = settings.incrementMs;
    clock.movesPerControl = settings.movesPerControl;
    clock.plyClock = gameBoard.plyClock;
    if (!pondering) clock.fixedMoveMs = settings.moveTimeMs;
    clock.maxDepth = settings.maxDepth;
    return clock;
}

int chooseMove(const ThinkRequest& request, ThinkResult& result) {
    result = ThinkResult{};
    active = ActiveThink{};
    const int side = gameBoard.sideToMove;
    result.moveNumber = moveNumber();
    // Step 1. Mated or stalemated already, or every move left out: there is nothing to search or
    // play.
    Move legal[MaxMoves];
    int legalCount = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, side), side, legal, legalCount);
    const Move firstLegalMove = firstMoveLeft(request, legal, legalCount);
    if (firstLegalMove == 0) return 0;

    // Step 2. The level and the clock give the search's limits; a level ponders nothing.
    const StrengthLevel level = request.fullStrength ? StrengthLevel{} : settingsStrength();
    if (level.limited && request.pondering) {
        result.move = firstLegalMove;
        return 1;
    }

    const SearchLimits budget = searchLimits(request.clock, level);
    // Step 3. The main record takes the game's position. Before the clock starts, the first search
    // sets up the tables at the size asked for.
    prepareHashTables();
    SearchState& s = mainSearch();
    s.board = gameBoard;
    // The status line reads the root moves from the list the search orders them in: until the
    // root's first generation it holds them as generated.
    for (int i = 0; i < legalCount; ++i) s.moveStack[0][i] = legal[i];
    s.eval.evalCount = 0;
    s.nodeCount = 0;
    s.quiescenceNodeCount = 0;
    s.iterationDepth = 0;
    s.iterationScores[0] = 0;
    s.searchStopped = 0;
    s.searchStartMs = currentTimeMs();
    // The book's random choice is seeded from the wall clock, whose reading differs from run to
    // run; the search's steady clock may start near zero at every boot.
    seedBookDraw(bookDraw, static_cast<std::uint32_t>(wallClockMs()));

    // Step 4. The book's move, while the book is in use.
    if (request.useBook && request.excludedCount == 0 && bookAnswers()) {
        if (book.bookGameCount[side] == 0) {
            book.bookInUse = 0;
        } else {
            const Move move = chooseBookMove();
            result.elapsedMs = searchElapsedMs(s);
            // A book line that does not fit the game is searched instead of played.
            if (move != 0 && isListed(move, legal, legalCount)) {
                result.move = move;
                result.fromBook = 1;
                result.pvLength = 1;
                result.pv[0] = move;
                return 1;
            }
        }
    }

    // Step 5. The deepening's limits, hooks, lines and threads; several lines are reported in sets,
    // and a level's lines go to its choice first.
    DeepeningLimits limits{};
    limits.maxDepth = budget.maxDepth;
    limits.softLimitMs = budget.time.softMs;
    limits.hardLimitMs = budget.time.hardMs;
    limits.nodeLimit = budget.nodeLimit;
    limits.fineClock = budget.fineClock;
    // Input is looked for often, unless lines waited from the start (a session sent all at once),
    // which the usual first poll reads at the same node as it always has.
    limits.finePolls = budget.fineClock && !request.inputWaiting;
    limits.stopPoll = request.stopPoll;
    limits.stopContext = request.stopContext;
    limits.report = request.report;
    limits.reportContext = request.reportContext;
    limits.stopWhenMated = request.stopWhenMated;
    limits.lines = request.lines;
    limits.excluded = request.excluded;
    limits.excludedCount = request.excludedCount;
    limits.threads = setSearchThreads(settings.searchThreads);
    limits.guarded = limits.threads > 1 || limits.lines > 1;
    const int inSets = request.lines > 1 && request.report != nullptr;
    if (inSets) {
        startLineSets(lineSets, request.report, request.reportContext, request.completeCutSets);
        limits.report = collectLineSet;
        limits.reportContext = &lineSets;
    }
    // A level is measured with one thread and its budget: more threads would share the budget and
    // play at a strength of their own.
    StrengthLines lines{};
    if (level.limited) {
        limits.threads = 1;
        limits.guarded = 0;
        if (limits.lines < level.lines) limits.lines = level.lines;
        lines.forward = limits.report;
        lines.forwardContext = limits.reportContext;
        lines.forwardLines = request.lines > 1 ? request.lines : 1;
        limits.report = recordStrengthLine;
        limits.reportContext = &lines;
    }
    // Step 6. The search.
    active = ActiveThink{1, request.clock, level, budget.time, s.searchStartMs, gameBoard.plyClock};
    const DeepeningResult found = iterativeDeepening(s, limits);
    active.searching = 0;
    const HelperCounts helpers = limits.threads > 1 ? helperCounts() : HelperCounts{};

    // Step 7. The move: the search's, the first of the lines shown, or the level's choice among
    // its lines; the first legal move when no iteration found a line.
    result.score = found.score;
    result.depth = found.depth;
    result.elapsedMs = found.elapsedMs;
    result.pvLength = found.pvLength;
    for (int i = 0; i < found.pvLength; ++i) result.pv[i] = found.pv[i];
    result.move = found.bestMove;
    // The front end has been shown the lines best first: the move is the first one's.
    const ReportedLine* shown = inSets ? finishLineSets(lineSets) : nullptr;
    if (shown != nullptr) takeLine(result, *shown);
    // With one line there is nothing to choose: the search's own move stands, with what its last,
    // unfinished iteration found, as at full strength.
    int lineCount = 0;
    const StrengthLine* choice = level.limited && level.lines > 1 ? strengthChoiceLines(lines, lineCount) : nullptr;
    if (lineCount > 0) {
        if (lineCount > level.lines) lineCount = level.lines;
        int scores[StrengthLinesMax];
        for (int i = 0; i < lineCount; ++i) scores[i] = choice[i].score;
        const StrengthLine& line = choice[chooseStrengthLine(scores, lineCount, level.marginCp, strengthDraw)];
        takeLine(result, line);
        // The front end was shown last the first line of the last set, or with one line the
        // latest best line; the line of the move follows when it is another.
        if (!inSets && lines.runningCount > 0) shown = &lines.running[0];
        if (request.report != nullptr && (shown == nullptr || !sameLine(*shown, line))) {
            const std::uint64_t nodes = s.nodeCount + s.quiescenceNodeCount;
            const IterationReport report{line.depth, line.score, nodes, searchElapsedMs(s), line.pv, line.pvLength,
                                         1, inSets ? lineSets.sentCount : 1};
            request.report(report, request.reportContext);
        }
    }
    if (result.move == 0) {
        // No iteration produced a line (a depth limit below one, or a first iteration cut short):
        // the first legal move stands in.
        result.move = firstLegalMove;
        result.pvLength = 0;
        result.elapsedMs = searchElapsedMs(s);
    }
    // Step 8. The counts, and the wait of a level's move until its time.
    result.nodes = s.nodeCount + helpers.nodes;
    result.quiescenceNodes = s.quiescenceNodeCount + helpers.quiescenceNodes;
    result.evals = s.eval.evalCount + static_cast<std::uint32_t>(helpers.evals);
    waitForMoveTime(request.stopPoll, request.stopContext);
    return 1;
}

int ponderhit() {
    if (!active.clock.ponder) return 0;
    active.clock.ponder = 0;
    active.time = searchLimits(active.clock, active.level).time;
    if (!active.searching) return 0;
    SearchState& s = mainSearch();
    s.softLimitMs = active.time.softMs;
    s.hardLimitMs = active.time.hardMs;
    // The search would notice only at its next look at the clock.
    return currentTimeMs() - active.startMs >= active.time.softMs;
}

void waitForMoveTime(StopPoll stopPoll, void* context) {
    while (currentTimeMs() - active.startMs < active.time.holdMs) {
        if (stopPoll != nullptr && stopPoll(context)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SearchProgress searchProgress() {
    const SearchState& s = mainSearch();
    SearchProgress progress{};
    progress.nodes = s.nodeCount + s.quiescenceNodeCount + (s.helperCount > 0 ? helperNodes() : 0);
    progress.elapsedMs = searchElapsedMs(s);
    progress.depth = s.iterationDepth;
    progress.childKey = s.board.keyHistory[plyIndexOf(active.rootPlyClock + PlyClockStep)];
    progress.rootMoves = s.moveStack[0];
    return progress;
}

void forgetSearches() {
    clearHashTables();
    clearSearchMemory(mainSearch().memory);
}

ThinkRequest gameThinkRequest(int pondering, StopPoll stopPoll, IterationHook report, void* context) {
    ThinkRequest request{};
    request.clock = gameClock(pondering);
    request.useBook = 1;
    request.pondering = pondering;
    request.stopPoll = stopPoll;
    request.stopContext = context;
    request.report = report;
    request.reportContext = context;
    return request;
}

