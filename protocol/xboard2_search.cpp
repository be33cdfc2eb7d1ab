// SPDX-License-Identifier: GPL-3.0-or-later
// The searches of the second xboard dialect and its main loop. The engine thinks on its own move,
// ponders on the opponent's and analyses in analysis mode; while a search runs, the lines that
// arrive are read by the search's stop poll, which answers or queues each of them, so that none
// is lost and all are executed in the order they came.
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "game/book.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "game/think.h"
#include "moves/attacks.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "platform/platform.h"
#include "protocol/optiontable.h"
#include "protocol/xboard2.h"
#include "protocol/xboard2_session.h"
#include "protocol/xboard_output.h"
#include "search/deepening.h"
#include "search/score.h"
#include "search/search.h"

LineQueue pendingLines;
LiveSearch live;

namespace {

// A hint without a search to take it from comes from a short search of this many nodes.
constexpr std::uint64_t HintNodes = 200000;

void queueLine(const char* line) {
    const int slot = (pendingLines.first + pendingLines.count) % QueuedLinesMax;
    std::snprintf(pendingLines.lines[slot], Protocol2LineSize, "%s", line);
    ++pendingLines.count;
}

void takeQueuedLine(char* line) {
    std::memcpy(line, pendingLines.lines[pendingLines.first], Protocol2LineSize);
    pendingLines.first = (pendingLines.first + 1) % QueuedLinesMax;
    --pendingLines.count;
}

// The strongest effect the waiting lines would have on a search of this kind.
int queuedEffect(SearchKind kind) {
    if (pendingLines.endOfInput) return StopSearch;
    int effect = KeepSearching;
    for (int i = 0; i < pendingLines.count; ++i) {
        const int e = effectDuring(kind, pendingLines.lines[(pendingLines.first + i) % QueuedLinesMax]);
        if (e > effect) effect = e;
    }
    return effect;
}

// The line of an iteration a line from the front end cut short is left out when that line ends the
// search without a move: it belongs to a position the front end may have left already.
void reportIteration(const IterationReport& report, void*) {
    if (report.line <= 1 && report.pvLength > 0) live.best = report.pv[0];
    const int movesNow = live.kind == OwnMoveSearch && live.stop == MoveNow;
    if (live.stop != KeepSearching && !movesNow) return;
    if (live.kind == AnalysisSearch || settings.postEnabled) {
        printThinkingLine(report, protocol2Score(live.scoreSign * report.score), protocol2CastlingForm());
    }
}

void beginSearch(SearchKind kind, int scoreSign) {
    live.kind = kind;
    live.scoreSign = scoreSign;
    BoardState& board = gameBoard;
    live.rootKey = searchKey(board);
    live.rootPlyClock = board.plyClock;
    live.best = 0;
    const int side = board.sideToMove;
    Move list[MaxMoves];
    generateMoves(board, checkersOf(board, side), side, list, live.rootMoveCount);
    for (int i = 0; i < live.rootMoveCount; ++i) {
        const Move move = list[i];
        const MoveUndo saved = savedState(board);
        makeMove(board, move, side);
        live.childKeys[i] = searchKeyFor(board, side ^ 1);
        takeBack(board, move, side, saved);
        live.rootMoves[i] = move;
    }
    live.stop = queuedEffect(kind);
}

void endSearch(const ThinkResult& result) {
    live.kind = NoSearch;
    live.lastElapsedMs = result.elapsedMs;
    live.lastNodes = result.nodes + result.quiescenceNodes;
    live.lastDepth = result.depth;
}

void playOwnMove() {
    beginSearch(OwnMoveSearch, 1);
    ThinkRequest request = gameThinkRequest(0, pollDuringSearch, reportIteration, nullptr);
    request.useBook = optionSettings.ownBook;
    request.inputWaiting = inputPending();
    ThinkResult result;
    const int found = chooseMove(request, result);
    const int abandoned = live.stop == StopSearch;
    endSearch(result);
    if (!found) {
        xboard2.gameEnded = 1;  // no legal move: nothing to think about until the position changes
        return;
    }
    if (abandoned) return;
    char text[6];
    std::printf("move %s\n", gameMoveText(result.move, protocol2CastlingForm(), text));
    if (settings.postEnabled) printStatistics(result, protocol2Score(result.score), 0);
    const int code = playGameMove(result.move);
    printResult(code);
    xboard2.excludedCount = 0;
    xboard2.gameEnded = code != GameGoesOn;
    xboard2.expectedReply = code == GameGoesOn && result.pvLength >= 2 ? result.pv[1] : 0;
    xboard2.expectedReplyKey = searchKey(gameBoard);
    xboard2.ponderPending = code == GameGoesOn;
}

// A ponder search searches the opponent's position; its scores are turned to the engine's side.
void ponderOnce() {
    beginSearch(PonderSearch, -1);
    ThinkRequest request = gameThinkRequest(1, pollDuringSearch, reportIteration, nullptr);
    request.useBook = optionSettings.ownBook;
    request.inputWaiting = inputPending();
    request.stopWhenMated = 1;  // the engine's mate found: wait for the opponent's move
    ThinkResult result;
    chooseMove(request, result);
    // Ended by a line: ponder again if the line leaves it to be done; ended by itself: not.
    xboard2.ponderPending = live.stop != KeepSearching;
    endSearch(result);
}

// A search of the position as it stands, for analysis and hints: no depth limit, no book, and
// the clock as when pondering, and full strength whatever level the games are played at.
ThinkRequest openEndedRequest(StopPoll stopPoll) {
    ThinkRequest request{};
    request.clock = gameClock(1);
    request.clock.maxDepth = DeepestIteration;
    request.stopPoll = stopPoll;
    request.stopWhenMated = 1;
    request.fullStrength = 1;
    request.inputWaiting = inputPending();
    return request;
}

// The root moves an analysis of the current position searches.
int movesAnalysed() {
    Move list[MaxMoves];
    int count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, gameBoard.sideToMove), gameBoard.sideToMove, list, count);
    return count - xboard2.excludedCount;
}

// Analysis searches the moves "exclude" has left, as many best lines as MultiPV asks for.
void analyseOnce() {
    if (!game.positionPlayable || movesAnalysed() == 0) {
        xboard2.analysisPending = 0;
        return;
    }
    beginSearch(AnalysisSearch, 1);
    ThinkRequest request = openEndedRequest(pollDuringSearch);
    request.report = reportIteration;
    request.lines = optionSettings.multiPv;
    request.excluded = xboard2.excluded;
    request.excludedCount = xboard2.excludedCount;
    ThinkResult result;
    chooseMove(request, result);
    xboard2.analysisPending = live.stop != KeepSearching;
    endSearch(result);
}

int engineOnMove() {
    return !xboard2.analysing && !xboard2.gameEnded && settings.engineSide == gameBoard.sideToMove &&
           game.positionPlayable;
}

// While the engine plays from its book it has its replies ready and does not ponder.
int ponderWanted() {
    return xboard2.ponderPending && settings.ponderEnabled && !xboard2.analysing && !xboard2.gameEnded &&
           settings.engineSide != -1 && settings.engineSide != gameBoard.sideToMove &&
           (!bookAnswers() || !optionSettings.ownBook) && game.positionPlayable;
}

bool inputWaiting(void*) { return inputPending(); }

void countLegalMoves(int& count) {
    Move list[MaxMoves];
    count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, gameBoard.sideToMove), gameBoard.sideToMove, list, count);
}

int isLegalHere(Move move) {
    const int side = gameBoard.sideToMove;
    Move list[MaxMoves];
    int count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, side), side, list, count);
    for (int i = 0; i < count; ++i) {
        if (list[i] == move) return 1;
    }
    return 0;
}

// The next move of a book game that the game still follows, whichever side the engine played in it.
Move bookHint() {
    const int ply = bookPlyOf(gameBoard.plyClock);
    if (!bookAnswers() || ply < 0 || ply >= BookPlies) return 0;
    for (int g = 0; g < BookGames; ++g) {
        if (book.bookGameSide[g] != NoEngineGame && book.bookMoves[g][ply] != 0) return book.bookMoves[g][ply];
    }
    return 0;
}

// The root move the search is in: the position after it is the one the search stored for the
// first ply; -1 when none matches (before the search has gone that deep).
int currentRootMove(const SearchProgress& progress) {
    const std::uint64_t key = progress.childKey;
    for (int i = 0; i < live.rootMoveCount; ++i) {
        if (live.childKeys[i] == key) return i;
    }
    return -1;
}

int leftOut(Move move) {
    if (live.kind != AnalysisSearch) return 0;
    for (int i = 0; i < xboard2.excludedCount; ++i) {
        if (xboard2.excluded[i] == move) return 1;
    }
    return 0;
}

// The root moves the running search takes: an analysis leaves out the excluded ones.
int rootMovesSearched() { return live.rootMoveCount - (live.kind == AnalysisSearch ? xboard2.excludedCount : 0); }

// Root moves still to search in this iteration. The root searches the last iteration's best move
// first and then its list in order, skipping that move and the excluded ones when it comes to them.
int rootMovesLeft(const SearchProgress& progress, Move current) {
    const int count = live.rootMoveCount;
    if (current == live.best) return rootMovesSearched() - 1;
    const Move* list = progress.rootMoves;
    int position = 0;
    while (position < count && list[position] != current) ++position;
    int left = count - 1 - position;
    for (int i = position + 1; i < count; ++i) {
        if (list[i] == live.best || leftOut(list[i])) --left;
    }
    return left < 0 ? 0 : left;
}

}  // namespace

int protocol2Score(int score) {
    const int plies = matePlies(score);
    if (plies > 0) return 100000 + (plies + 1) / 2;
    if (plies < 0) return -100000 - (1 - plies) / 2;
    return score;
}

bool pollDuringSearch(void*) {
    while (live.stop == KeepSearching && pendingLines.count < QueuedLinesMax && inputPending()) {
        char line[Protocol2LineSize];
        if (!readInputLine(line, Protocol2LineSize)) {
            pendingLines.endOfInput = 1;
            live.stop = StopSearch;
            break;
        }
        const LineEffect effect = effectDuring(static_cast<SearchKind>(live.kind), line);
        if (effect == KeepSearching && live.kind != OwnMoveSearch && pendingLines.count == 0) {
            executeProtocol2(line);
            continue;
        }
        queueLine(line);
        if (effect > live.stop) live.stop = effect;
    }
    // A full queue must be worked off before more input can be read.
    if (pendingLines.count >= QueuedLinesMax && live.stop == KeepSearching) live.stop = MoveNow;
    return live.stop != KeepSearching;
}

void printSearchStatus() {
    if (live.kind == NoSearch) {
        // A finished search speaks only for the position it searched. Any other position has had
        // nothing searched yet: all its moves are left, and a position without a legal move (a
        // game that is over) has none to search at all.
        if (live.rootKey == searchKey(gameBoard) && live.rootPlyClock == gameBoard.plyClock) {
            std::printf("stat01: %d %llu %d 0 %d\n", live.lastElapsedMs / 10,
                        static_cast<unsigned long long>(live.lastNodes), live.lastDepth, live.rootMoveCount);
            return;
        }
        int moves = 0;
        if (game.positionPlayable) countLegalMoves(moves);
        moves -= xboard2.excludedCount;
        std::printf("stat01: 0 0 0 %d %d\n", moves, moves);
        return;
    }
    const SearchProgress progress = searchProgress();
    const int index = currentRootMove(progress);
    std::printf("stat01: %d %llu %d", progress.elapsedMs / 10, static_cast<unsigned long long>(progress.nodes),
                progress.depth);
    const int searched = rootMovesSearched();
    if (index < 0) {
        std::printf(" %d %d\n", searched, searched);
        return;
    }
    char text[6];
    const Move current = live.rootMoves[index];
    std::printf(" %d %d %s\n", rootMovesLeft(progress, current), searched,
                gameMoveText(current, protocol2CastlingForm(), text));
}

Move hintMove() {
    if (live.kind == PonderSearch || live.kind == AnalysisSearch) {
        if (live.best != 0) return live.best;
        if (live.kind == PonderSearch && xboard2.expectedReply != 0 && xboard2.expectedReplyKey == live.rootKey) {
            return xboard2.expectedReply;
        }
        return 0;
    }
    if (live.kind != NoSearch || !game.positionPlayable) return 0;
    if (xboard2.expectedReply != 0 && xboard2.expectedReplyKey == searchKey(gameBoard) &&
        isLegalHere(xboard2.expectedReply)) {
        return xboard2.expectedReply;
    }
    const Move fromBook = bookHint();
    if (fromBook != 0 && isLegalHere(fromBook)) return fromBook;
    ThinkRequest request = openEndedRequest(inputWaiting);
    request.clock.nodes = HintNodes;
    ThinkResult result;
    return chooseMove(request, result) ? result.move : 0;
}

int runProtocol2() {
    char line[Protocol2LineSize];
    for (;;) {
        if (engineOnMove() && queuedEffect(OwnMoveSearch) != StopSearch) {
            playOwnMove();
            continue;
        }
        if (pendingLines.count > 0) {
            takeQueuedLine(line);
            if (executeProtocol2(line) == LoopQuit) return 0;
            continue;
        }
        if (pendingLines.endOfInput) return 0;
        if (xboard2.analysing && xboard2.analysisPending) {
            analyseOnce();
            continue;
        }
        if (ponderWanted()) {
            ponderOnce();
            continue;
        }
        if (!readInputLine(line, Protocol2LineSize)) return 0;
        if (executeProtocol2(line) == LoopQuit) return 0;
    }
}
