// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI dialect. The engine is told each position whole and searches only when asked; while it
// searches it keeps reading: "isready" is answered at once, "stop", "ponderhit" and "quit" act on
// the search, and every other line waits, in order, until the search has ended.
#include "protocol/uci.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/types.h"
#include "game/bookfile.h"
#include "game/gameboard.h"
#include "game/gameline.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "game/think.h"
#include "game/timebudget.h"
#include "moves/attacks.h"
#include "platform/platform.h"
#include "protocol/loopcode.h"
#include "protocol/numbers.h"
#include "protocol/version.h"
#include "protocol/optiontable.h"
#include "search/deepening.h"
#include "search/hashtable.h"
#include "search/score.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

constexpr int LineSize = UciLineSize;
constexpr int QueueSize = 4 * LineSize;
// Clock readings in milliseconds: about twelve days, well inside what the time budget takes.
constexpr int MaxClockMs = 1 << 30;
constexpr std::uint64_t MaxNodes = std::uint64_t{1} << 62;

enum Command : int {
    CmdNone,
    CmdUci,
    CmdDebug,
    CmdIsready,
    CmdSetoption,
    CmdRegister,
    CmdUcinewgame,
    CmdPosition,
    CmdGo,
    CmdStop,
    CmdPonderhit,
    CmdQuit,
};

struct CommandName {
    const char* name;
    Command command;
};

constexpr CommandName commandNames[] = {
    {"uci", CmdUci},           {"debug", CmdDebug},       {"isready", CmdIsready},   {"setoption", CmdSetoption},
    {"register", CmdRegister}, {"ucinewgame", CmdUcinewgame}, {"position", CmdPosition}, {"go", CmdGo},
    {"stop", CmdStop},         {"ponderhit", CmdPonderhit}, {"quit", CmdQuit},
};

// The search in progress, or the last one.
struct SearchControl {
    int running;    // inside the search itself
    int pondering;  // "go ponder" and no "ponderhit" yet
    int infinite;   // "go infinite": the answer waits for "stop"
    int stopAsked;
    int quitAsked;
    int timeUp;  // the search pondered past its time: it moves at the ponderhit
    std::uint64_t goMs;         // when "go" came
    int clockRunning;           // the side's clock runs: from "go", or from the ponderhit on
    std::uint64_t clockStartMs;
    std::uint64_t reportedNodes;
    int ranked;  // several lines asked for: each info line names its rank
    int setMs;   // with several lines: the time of the set being sent, read at its first line
};

const UciInput* input = nullptr;
SearchControl current;
UciClockHistory gameClocks;
int gameStarted = 0;
int sessionRunning = 0;

char commandLine[LineSize];  // the line being executed
char searchLine[LineSize];   // a line read while searching or waiting for "stop"
char fenText[LineSize];

// Lines that arrived during a search and wait for its end, in order, each zero-terminated.
char queued[QueueSize];
int queueStart = 0;
int queueEnd = 0;

// One line of output, written whole.
void say(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stdout);
}

void noteInfo(const char* text) { say("info string %s\n", text); }
void refuseSetoption(const char* text) { say("info string setoption refused: %s\n", text); }

const OptionVoice uciVoice{noteInfo, refuseSetoption, 1};

// Castling as the king taking its own rook (e1h1) in Chess960, as the king's move otherwise.
int castlingForm() { return settings.chess960 ? CastleAsKingTakesRook : CastleAsKingMove; }

int isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

struct Word {
    const char* start;
    int length;
};

// The next blank-separated word at text; text moves past it. Returns 0 when none is left.
int nextWord(const char*& text, Word& word) {
    while (isBlank(*text)) ++text;
    word.start = text;
    while (*text != '\0' && !isBlank(*text)) ++text;
    word.length = static_cast<int>(text - word.start);
    return word.length > 0;
}

int is(const Word& word, const char* name) {
    return std::strncmp(word.start, name, static_cast<std::size_t>(word.length)) == 0 &&
           name[word.length] == '\0';
}

// The line's command: its first word that names one, since words a reader does not know are
// skipped; text moves past it.
Command findCommand(const char*& text) {
    for (Word word; nextWord(text, word);) {
        for (const CommandName& entry : commandNames) {
            if (is(word, entry.name)) return entry.command;
        }
    }
    return CmdNone;
}

// A line the reader had to cut: it filled the buffer and did not end.
int wasCut(const char* line) {
    const std::size_t length = std::strlen(line);
    return length == LineSize - 1 && line[length - 1] != '\n';
}

int enqueue(const char* line) {
    const int length = static_cast<int>(std::strlen(line)) + 1;
    if (queueEnd + length > QueueSize && queueStart > 0) {
        std::memmove(queued, queued + queueStart, static_cast<std::size_t>(queueEnd - queueStart));
        queueEnd -= queueStart;
        queueStart = 0;
    }
    if (queueEnd + length > QueueSize) return 0;
    std::memcpy(queued + queueEnd, line, static_cast<std::size_t>(length));
    queueEnd += length;
    return 1;
}

int dequeue(char* line) {
    if (queueStart == queueEnd) return 0;
    const int length = static_cast<int>(std::strlen(queued + queueStart)) + 1;
    std::memcpy(line, queued + queueStart, static_cast<std::size_t>(length));
    queueStart += length;
    if (queueStart == queueEnd) queueStart = queueEnd = 0;
    return 1;
}

int elapsedSinceGo() { return static_cast<int>(currentTimeMs() - current.goMs); }

std::uint64_t nodesPerSecond(std::uint64_t nodes, int ms) {
    return nodes * 1000 / static_cast<std::uint64_t>(ms > 0 ? ms : 1);
}

// "cp X" or "mate N": N counts moves, not plies, and is negative for the side being mated.
void scoreText(int score, char* out, std::size_t size) {
    const int plies = matePlies(score);
    if (plies > 0) {
        std::snprintf(out, size, "mate %d", (plies + 1) / 2);
    } else if (plies < 0) {
        std::snprintf(out, size, "mate %d", -((1 - plies) / 2));
    } else {
        std::snprintf(out, size, "cp %d", score);
    }
}

void reportIteration(const IterationReport& report, void*) {
    char score[24];
    scoreText(report.score, score, sizeof score);
    char pv[MaxSearchPly * 6 + 1];
    lineText(report.pv, report.pvLength, castlingForm(), pv, sizeof pv);
    const std::size_t pvLength = std::strlen(pv);
    if (pvLength > 0) pv[pvLength - 1] = '\0';  // the blank after the last move
    // The lines of one set carry one time, as they carry one node count: read at its first line.
    if (!current.ranked || report.line == 1) current.setMs = elapsedSinceGo();
    const int ms = current.setMs;
    char text[MaxSearchPly * 6 + 160];
    // With several lines each names its rank; with one the line is the plain form.
    char rank[24] = "";
    if (current.ranked) std::snprintf(rank, sizeof rank, " multipv %d", report.line);
    std::snprintf(text, sizeof text, "info depth %d%s score %s nodes %llu nps %llu time %d pv %s\n", report.depth,
                  rank, score, static_cast<unsigned long long>(report.nodes),
                  static_cast<unsigned long long>(nodesPerSecond(report.nodes, ms)), ms, pv);
    std::fputs(text, stdout);
    current.reportedNodes = report.nodes;
}

// A line read while a search runs, or while its answer waits for "stop" or "ponderhit".
void readDuringSearch(const char* line) {
    const char* rest = line;
    switch (findCommand(rest)) {
        case CmdIsready: say("readyok\n"); break;
        case CmdStop: current.stopAsked = 1; break;
        case CmdQuit: current.quitAsked = 1; break;
        case CmdPonderhit:
            if (current.pondering) {
                current.pondering = 0;
                current.clockRunning = 1;
                current.clockStartMs = currentTimeMs();
                if (ponderhit()) current.timeUp = 1;
            }
            break;
        case CmdNone: break;  // nothing to do now or later
        default:
            if (!enqueue(line)) say("info string input dropped: too many lines wait for the search to end\n");
            break;
    }
}

bool pollInput(void*) {
    while (!current.stopAsked && !current.quitAsked && input->pending()) {
        if (!input->readLine(searchLine, LineSize)) {
            current.quitAsked = 1;  // the front end has gone
            break;
        }
        readDuringSearch(searchLine);
    }
    return current.stopAsked || current.quitAsked || current.timeUp;
}

// "go infinite" and "go ponder" answer only when told to, even when the search ended by itself.
void waitUntilAnswerIsAsked() {
    while ((current.pondering || current.infinite) && !current.stopAsked && !current.quitAsked) {
        if (!input->readLine(searchLine, LineSize)) {
            current.quitAsked = 1;
            break;
        }
        readDuringSearch(searchLine);
    }
}

void reportBookText(const char* text, int wellFormed) {
    const char* file = engineBookFile();
    say("info string %s: \"%s\" %s; that book line ends there\n", file != nullptr ? file : BookFileName, text,
        wellFormed ? "names no legal move" : "is no move text");
}

void newGame(int forget) {
    startGameLines(engineBookFile(), reportBookText);
    forgetClocks(gameClocks);
    if (forget) {
        forgetSearches();
    }
    gameStarted = 1;
}

void identify() {
    say("id name " KESTROVE_NAME "\n");
    say("id author the Kestrove developers\n");
    printUciOptions();
    say("uciok\n");
}

// The words of text up to the word stop (or the end) into out with single blanks, cut to fit;
// text moves to that word.
void joinWords(const char*& text, const char* stop, char* out, int size) {
    int used = 0;
    out[0] = '\0';
    for (;;) {
        const char* before = text;
        Word word;
        if (!nextWord(text, word)) break;
        if (stop != nullptr && is(word, stop)) {
            text = before;
            break;
        }
        if (used > 0 && used + 1 < size) out[used++] = ' ';
        for (int i = 0; i < word.length && used + 1 < size; ++i) out[used++] = word.start[i];
        out[used] = '\0';
    }
}

void readSetoption(const char* text) {
    Word word;
    if (!nextWord(text, word) || !is(word, "name")) {
        say("info string setoption refused: \"name\" expected\n");
        return;
    }
    char name[128];
    char value[256];
    joinWords(text, "value", name, sizeof name);
    if (nextWord(text, word)) joinWords(text, nullptr, value, sizeof value);  // past "value"
    else value[0] = '\0';

    const EngineOption* option = findOption(name, InUci);
    if (option == nullptr) {
        say("info string setoption refused: no option is called \"%s\"\n", name);
        return;
    }
    setOption(*option, value, uciVoice, nullptr);
}

void setUpPosition(const char* text, int cut) {
    if (cut) {
        say("info string position refused: the line is longer than %d characters; the position stays as it was\n",
            LineSize - 2);
        return;
    }
    Word word;
    const char* fen = nullptr;
    if (!nextWord(text, word) || (!is(word, "startpos") && !is(word, "fen"))) {
        say("info string position refused: \"startpos\" or \"fen\" expected; the position stays as it was\n");
        return;
    }
    const int fromFen = is(word, "fen");
    // The set-up text runs to the word "moves"; the rest of the line is the moves.
    joinWords(text, "moves", fenText, sizeof fenText);
    if (fromFen) fen = fenText;
    const char* moves = nullptr;
    if (nextWord(text, word)) moves = text;

    GameLineRefusal refusal;
    switch (setUpGameLine(fen, moves, refusal)) {
        case GameLineBadFen:
            say("info string position refused: cannot play from the FEN text \"%s\"; the position stays as it was\n",
                fenText);
            break;
        case GameLineBadMoveText:
            say("info string position refused: move %d \"%s\" is not in coordinate form (e2e4, e7e8q); the "
                "position stays as it was\n",
                refusal.moveIndex, refusal.text);
            break;
        case GameLineIllegalMove:
            say("info string position refused: move %d \"%s\" is no legal move there; the position stays as it "
                "was\n",
                refusal.moveIndex, refusal.text);
            break;
        case GameLineTooLong:
            say("info string position refused: the line is longer than %d characters; the position stays as it was\n",
                GameLineTextSize);
            break;
        default: break;
    }
}

// What a "go" line asks for.
struct GoRequest {
    int hasTime[2];
    int time[2];  // milliseconds
    int increment[2];
    int movesToGo;  // 0: none given
    int hasDepth;
    int depth;
    int hasNodes;
    std::uint64_t nodes;
    int hasMovetime;
    int movetime;
    int mate;  // in moves; 0: none given
    int infinite;
    int ponder;
    int searchmoves;  // the list's words, searchmovesCount of them, each 4 or 5 characters
    int searchmovesCount;
    char searchmovesWords[MaxMoves][6];
};

// A node count, held to 0..MaxNodes (a negative count is 0); text moves past it.
int readNodeCount(const char*& text, std::uint64_t& value) {
    const char* at = text;
    while (isBlank(*at)) ++at;
    const int negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    if (*at < '0' || *at > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(at, &end, 10);  // saturates on overflow
    text = end;
    value = negative ? 0 : read > MaxNodes ? MaxNodes : read;
    return 1;
}

int isCoordinateWord(const Word& word) {
    const char* w = word.start;
    const auto square = [](const char* s) { return s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8'; };
    return (word.length == 4 || word.length == 5) && square(w) && square(w + 2);
}

GoRequest readGo(const char* text) {
    GoRequest go{};
    for (Word word; nextWord(text, word);) {
        if (is(word, "wtime")) {
            go.hasTime[White] = readInteger(text, -MaxClockMs, MaxClockMs, go.time[White]);
        } else if (is(word, "btime")) {
            go.hasTime[Black] = readInteger(text, -MaxClockMs, MaxClockMs, go.time[Black]);
        } else if (is(word, "winc")) {
            readInteger(text, 0, MaxIncrementMs, go.increment[White]);
        } else if (is(word, "binc")) {
            readInteger(text, 0, MaxIncrementMs, go.increment[Black]);
        } else if (is(word, "movestogo")) {
            readInteger(text, 0, MaxMovesPerControl, go.movesToGo);
        } else if (is(word, "depth")) {
            go.hasDepth = readInteger(text, -MaxDepthSetting, MaxDepthSetting, go.depth);
        } else if (is(word, "nodes")) {
            go.hasNodes = readNodeCount(text, go.nodes);
        } else if (is(word, "movetime")) {
            go.hasMovetime = readInteger(text, 0, MaxClockMs, go.movetime);
        } else if (is(word, "mate")) {
            readInteger(text, 0, MaxDepthSetting / 2, go.mate);
        } else if (is(word, "infinite")) {
            go.infinite = 1;
        } else if (is(word, "ponder")) {
            go.ponder = 1;
        } else if (is(word, "searchmoves")) {
            // The list runs to the first word that is no move in coordinate form.
            const char* before = text;
            for (Word move; nextWord(text, move) && isCoordinateWord(move); before = text) {
                go.searchmoves = 1;
                if (go.searchmovesCount == MaxMoves) continue;
                char* out = go.searchmovesWords[go.searchmovesCount++];
                std::memcpy(out, move.start, static_cast<std::size_t>(move.length));
                out[move.length] = '\0';
            }
            text = before;
        }
    }
    return go;
}

// The clock of the side to move that the words give: the same budget an xboard game gives, less
// the Move Overhead. The increment is the line's, or the one the game's clocks have shown when
// that is larger.
SearchClock goClock(const GoRequest& go, int shownIncrement) {
    SearchClock clock{};
    const int side = gameBoard.sideToMove;
    clock.plyClock = gameBoard.plyClock;
    clock.ponder = go.ponder;
    clock.depthOrNodesAsked = go.hasDepth || go.hasNodes || go.mate > 0;
    if (go.infinite) return clock;
    if (go.hasTime[side]) {
        clock.timed = 1;
        clock.timeLeftCs = go.time[side] / 10;
        clock.movesToGo = go.movesToGo;
        clock.incrementMs = go.increment[side] > shownIncrement ? go.increment[side] : shownIncrement;
    }
    clock.moveTimeGiven = go.hasMovetime;
    clock.moveTimeMs = go.movetime;
    return clock;
}

// The legal moves the list of searchmoves leaves out, and the words that name no legal move.
void restrictTo(const GoRequest& go, UciGoPlan& plan) {
    Move legal[MaxMoves];
    int count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, gameBoard.sideToMove), gameBoard.sideToMove, legal, count);
    int listed[MaxMoves] = {};
    for (int w = 0; w < go.searchmovesCount; ++w) {
        int found = 0;
        for (int i = 0; i < count; ++i) {
            char text[6];
            if (std::strcmp(gameMoveText(legal[i], castlingForm(), text), go.searchmovesWords[w]) == 0) {
                listed[i] = found = 1;
            }
        }
        if (found) continue;
        const std::size_t used = std::strlen(plan.unknown);
        std::snprintf(plan.unknown + used, sizeof plan.unknown - used, "%s%s", used > 0 ? " " : "",
                      go.searchmovesWords[w]);
        ++plan.unknownCount;
    }
    for (int i = 0; i < count; ++i) {
        if (!listed[i]) plan.excluded[plan.excludedCount++] = legal[i];
    }
}

int goSearch(const char* text) {
    const UciGoPlan plan = planGo(text, optionSettings.ownBook && !optionSettings.analyseMode, gameClocks);
    if (plan.unknownCount > 0) say("info string searchmoves: left out what names no legal move here: %s\n", plan.unknown);

    ThinkRequest request{};
    request.clock = plan.clock;
    request.useBook = plan.useBook;
    request.stopPoll = pollInput;
    request.report = reportIteration;
    // A search whose answer waits for "stop" or "ponderhit" gains nothing from deepening a mate.
    request.stopWhenMated = plan.infinite || plan.ponder;
    request.lines = plan.playsGame ? 1 : optionSettings.multiPv;
    // Front ends keep a row per rank: a set cut short keeps the rows it did not reach.
    request.completeCutSets = 1;
    request.excluded = plan.excluded;
    request.excludedCount = plan.excludedCount;
    // An analysis is at full strength whatever level the games are played at.
    request.fullStrength = optionSettings.analyseMode || plan.infinite;
    request.inputWaiting = input->pending();

    current = SearchControl{};
    current.pondering = plan.ponder;
    current.infinite = plan.infinite;
    current.goMs = currentTimeMs();
    current.clockRunning = !plan.ponder;
    current.clockStartMs = current.goMs;
    current.ranked = request.lines > 1;
    current.running = 1;
    ThinkResult result;
    const int found = chooseMove(request, result);
    current.running = 0;
    const int ms = elapsedSinceGo();
    const std::uint64_t nodes = result.nodes + result.quiescenceNodes;

    char move[6];
    if (!found && plan.excludedCount > 0) {
        // The position has moves, and the list names none of them: nothing was searched.
        say("info string searchmoves leaves no legal move to search\n");
    } else if (!found) {
        say(checkersOf(gameBoard, gameBoard.sideToMove) != 0 ? "info depth 0 score mate 0\n"
                                                             : "info depth 0 score cp 0\n");
    } else if (result.fromBook) {
        say("info string book move %s\n", gameMoveText(result.move, castlingForm(), move));
    }
    waitUntilAnswerIsAsked();
    // A level's move found while pondering waits, after the ponderhit, as any other would.
    if (found && !result.fromBook) waitForMoveTime(pollInput, nullptr);
    if (nodes > current.reportedNodes) {
        say("info nodes %llu nps %llu time %d\n", static_cast<unsigned long long>(nodes),
            static_cast<unsigned long long>(nodesPerSecond(nodes, ms)), ms);
    }
    noteClockUsed(gameClocks, current.clockRunning ? static_cast<int>(currentTimeMs() - current.clockStartMs) : 0);
    if (!found) {
        say("bestmove 0000\n");
    } else if (!result.fromBook && result.pvLength >= 2 && result.pv[0] == result.move) {
        char reply[6];
        say("bestmove %s ponder %s\n", gameMoveText(result.move, castlingForm(), move),
            gameMoveText(result.pv[1], castlingForm(), reply));
    } else {
        say("bestmove %s\n", gameMoveText(result.move, castlingForm(), move));
    }
    return current.quitAsked ? LoopQuit : LoopContinue;
}

// Executes one line; returns LoopQuit for "quit" or a front end that has gone, else
// LoopContinue.
int execute(char* line, int cut) {
    const char* rest = line;
    const Command command = findCommand(rest);
    if (!gameStarted && (command == CmdPosition || command == CmdGo)) newGame(0);
    switch (command) {
        case CmdUci:
            identify();
            if (!gameStarted) newGame(0);
            return LoopContinue;
        // The tables take their memory when the front end first waits for the engine or gives it
        // a position, at the size its options asked for by then.
        case CmdIsready:
            prepareHashTables();
            say("readyok\n");
            return LoopContinue;
        case CmdSetoption: readSetoption(rest); return LoopContinue;
        case CmdUcinewgame: newGame(1); return LoopContinue;
        case CmdPosition:
            prepareHashTables();
            setUpPosition(rest, cut);
            return LoopContinue;
        case CmdGo: return goSearch(rest);
        case CmdQuit: return LoopQuit;
        default: return LoopContinue;  // debug, register, and stop or ponderhit with no search running
    }
}

}  // namespace

UciGoPlan planGo(const char* words, int ownBook, UciClockHistory& clocks) {
    const GoRequest go = readGo(words);
    const int side = gameBoard.sideToMove;
    const int movesPlayed = movesPlayedOf(gameBoard.plyClock);
    if (go.hasTime[side] && !go.infinite) {
        noteClock(clocks, side, movesPlayed, go.time[side]);
    } else {
        noteNoClock(clocks);
    }
    UciGoPlan plan{};
    plan.clock = goClock(go, shownIncrementMs(clocks, movesPlayed));
    int& maxDepth = plan.clock.maxDepth;
    maxDepth = go.hasDepth ? go.depth : go.infinite ? DeepestIteration : GameSettings{}.maxDepth;
    // A mate in N moves is N moves of the side to move and N - 1 replies deep.
    if (go.mate > 0 && (!go.hasDepth || 2 * go.mate - 1 < maxDepth)) maxDepth = 2 * go.mate - 1;
    plan.clock.nodes = go.hasNodes ? (go.nodes > 0 ? go.nodes : 1) : 0;
    plan.useBook = ownBook && !go.infinite && go.mate == 0 && !go.searchmoves;
    plan.ponder = go.ponder;
    plan.infinite = go.infinite;
    plan.playsGame = go.ponder || (!go.infinite && (go.hasTime[White] || go.hasTime[Black]));
    plan.searchmoves = go.searchmoves;
    if (go.searchmoves) restrictTo(go, plan);
    return plan;
}

int uciLineSize() { return LineSize; }

int uciSessionRunning() { return sessionRunning; }

int runUciSession(const char* firstLine, const UciInput& source) {
    sessionRunning = 1;
    input = &source;
    resetSessionOptions();
    current = SearchControl{};
    forgetClocks(gameClocks);
    gameStarted = 0;
    queueStart = queueEnd = 0;
    std::snprintf(commandLine, sizeof commandLine, "%s", firstLine);
    while (execute(commandLine, wasCut(commandLine)) != LoopQuit) {
        if (!dequeue(commandLine) && !input->readLine(commandLine, LineSize)) break;
    }
    sessionRunning = 0;
    return 0;
}

int runUci(const char* firstLine) {
    static const UciInput standardInput{inputPending, readInputLine};
    return runUciSession(firstLine, standardInput);
}
