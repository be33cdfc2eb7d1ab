// The xboard dialect: start-up, the main loop that decides between thinking, pondering and
// reading, the command reader and everything the engine prints for the front end.
#include "protocol/xboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "game/book.h"
#include "game/bookfile.h"
#include "game/game.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "game/think.h"
#include "platform/platform.h"
#include "protocol/numbers.h"
#include "protocol/options.h"

namespace {

constexpr int LineBufferSize = 255;  // 254 characters, line end included, and the zero

enum Command : int {
    CmdXboard,
    CmdQuit,
    CmdForce,
    CmdGo,
    CmdNew,
    CmdSetboard,
    CmdSd,
    CmdTime,
    CmdLevel,
    CmdHard,
    CmdEasy,
    CmdPost,
    CmdNopost,
    CmdIgnored,
};

struct CommandEntry {
    const char* name;
    int prefix;  // how many leading characters must match
    Command command;
};

// Matched in this order; the first entry whose prefix equals the line's start decides.
constexpr CommandEntry commandTable[] = {
    {"xboard", 6, CmdXboard},   {"quit", 4, CmdQuit},         {"force", 5, CmdForce},
    {"go", 2, CmdGo},           {"new", 3, CmdNew},           {"setboard", 8, CmdSetboard},
    {"sd", 2, CmdSd},           {"time", 4, CmdTime},         {"level", 4, CmdLevel},
    {"hard", 4, CmdHard},       {"easy", 4, CmdEasy},         {"post", 4, CmdPost},
    {"nopost", 6, CmdNopost},   {"result", 6, CmdIgnored},    {"undo", 4, CmdIgnored},
    {"otim", 4, CmdIgnored},    {"computer", 8, CmdIgnored},  {"protover", 8, CmdIgnored},
    {"accepted", 8, CmdIgnored}, {"random", 6, CmdIgnored},   {"rating", 6, CmdIgnored},
    {"name", 4, CmdIgnored},
};

// The text of a command's argument, starting offset characters into the line; a line too short
// to reach it has an empty argument.
const char* argumentAt(const char* line, std::size_t offset) {
    const std::size_t length = std::strlen(line);
    return line + (offset < length ? offset : length);
}

void printResult(int code) {
    const char* text = resultText(code);
    if (text != nullptr) std::printf("%s\n", text);
}

void printLine(const Move* moves, int count) {
    char text[MaxSearchPly * 6 + 1];
    std::fputs(lineText(moves, count, text, sizeof text), stdout);
}

// One line per finished iteration: depth, score, centiseconds, nodes and the principal variation.
void printThinkingLine(const IterationReport& report, void*) {
    if (!settings.postEnabled) return;
    std::printf("%2d %5d %6d %9llu  ", report.depth, report.score, report.elapsedMs / 10,
                static_cast<unsigned long long>(report.nodes));
    printLine(report.pv, report.pvLength);
    std::printf("\n");
}

// Any line from the front end stops a search: the engine then plays the best move it has.
int inputArrived(void*) { return inputPending(); }

void printMoveAndStatistics(const ThinkResult& result) {
    char text[6];
    std::printf("%d. ... %s\n", result.moveNumber, moveText(result.move, text));
    if (!settings.postEnabled) return;
    const unsigned long long nodes = result.nodes + result.quiescenceNodes;
    std::printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %d cs: %d knps: %llu\n", result.score,
                static_cast<unsigned long long>(result.nodes), static_cast<unsigned long long>(result.quiescenceNodes),
                static_cast<int>(result.evals), result.elapsedMs / 10,
                nodes / static_cast<unsigned long long>(result.elapsedMs + 1));
}

// A book move text that resolves to nothing is reported as the command reader would report it.
void reportBookText(const char* text, int wellFormed) {
    if (wellFormed) std::fprintf(stderr, "Illegal move: %s\n", text);
    std::printf("UNKNOWN COMMAND: %s\n", text);
}

// A new game: the book read again, the start position, the engine playing Black.
void newGame() {
    startNewGame(engineBookFile(), reportBookText);
    settings.engineSide = Black;
}

// A position from outside input is played only when the engine can do so without corrupting its
// state; otherwise moves are refused and the engine does not think until the next set-up.
void setUpPosition(const char* text) {
    if (!setUpGame(text)) std::fputs("tellusererror Illegal position\n", stdout);
}

int playTextLine(char* line) {
    Move move = 0;
    const int status = lookupTextMove(line, move);
    if (status == TextLegal) {
        const int code = playGameMove(move);
        printResult(code);
        return code;
    }
    if (status == TextIllegal) std::fprintf(stderr, "Illegal move: %s\n", line);
    std::printf("UNKNOWN COMMAND: %s\n", line);
    return -1;
}

void readDepth(const char* text) { readInteger(text, -MaxDepthSetting, MaxDepthSetting, settings.maxDepth); }

bool mayPonder(int loopResult) {
    return loopResult == 0 && settings.ponderEnabled && !book.bookInUse && settings.engineSide != -1 &&
           game.positionPlayable;
}

}  // namespace

int thinkAndPlay() {
    ThinkResult result;
    const int code = think(0, inputArrived, printThinkingLine, nullptr, result);
    if (result.move == 0) return -1;  // no legal move: nothing was searched or played
    printMoveAndStatistics(result);
    printResult(code);
    return code;
}

int ponder() {
    ThinkResult result;
    return think(1, inputArrived, printThinkingLine, nullptr, result);
}

int executeCommand(char* line) {
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& candidate : commandTable) {
        if (std::strncmp(line, candidate.name, static_cast<std::size_t>(candidate.prefix)) == 0) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) return playTextLine(line);

    switch (entry->command) {
        case CmdXboard:
            std::fputs("feature setboard=1 myname=\"Kestrove 5.2.1 RV\" colors=0 done=1\n", stdout);
            return -1;
        case CmdQuit: return -2;
        case CmdForce: settings.engineSide = -1; return -1;
        case CmdGo: settings.engineSide = board.sideToMove; return -1;
        case CmdNew: newGame(); return -1;
        case CmdSetboard: setUpPosition(argumentAt(line, 9)); return -1;
        case CmdSd: readDepth(argumentAt(line, 3)); return -1;
        case CmdTime: {
            const char* text = argumentAt(line, 5);
            readInteger(text, -MaxClockCs, MaxClockCs, settings.timeLeft);
            return -1;
        }
        case CmdLevel: {
            // As many of the three numbers as the text holds, in order; the base time is read past
            // and not used, since the clock comes with every "time".
            const char* text = argumentAt(line, 6);
            int baseTime = 0;
            int seconds = 0;
            if (readInteger(text, -MaxMovesPerControl, MaxMovesPerControl, settings.movesPerControl) &&
                readInteger(text, -MaxClockCs, MaxClockCs, baseTime) &&
                readInteger(text, -MaxIncrementMs / 1000, MaxIncrementMs / 1000, seconds)) {
                settings.incrementMs = seconds * 1000;
            }
            return -1;
        }
        case CmdHard: settings.ponderEnabled = 1; return 0;
        case CmdEasy: settings.ponderEnabled = 0; return -1;
        case CmdPost: settings.postEnabled = 1; return -1;
        case CmdNopost: settings.postEnabled = 0; return -1;
        case CmdIgnored: return -1;
    }
    return -1;
}

int readCommand() {
    char line[LineBufferSize];
    if (!readInputLine(line, LineBufferSize)) std::exit(0);  // the front end has gone
    return executeCommand(line);
}

void mainLoop(int loopResult) {
    while (loopResult != -2) {
        if (settings.engineSide == board.sideToMove && game.positionPlayable) {
            // -1 here means the engine has no legal move: the loop then waits for a command.
            loopResult = thinkAndPlay();
        } else if (mayPonder(loopResult)) {
            loopResult = ponder();
        }
        // Right after an engine move that left the game going, go round again to ponder.
        if (!mayPonder(loopResult)) loopResult = readCommand();
    }
}

void startXboard(const EngineOptions& options) {
    newGame();
    if (options.fixedDepth) {
        settings.timeLeft = 99999999;
        if (options.depth >= 0) settings.maxDepth = options.depth < MaxDepthSetting ? options.depth : MaxDepthSetting;
        if (options.fen[0] != '\0') {
            setUpPosition(options.fen);
            settings.engineSide = -1;
        }
    }
}

int runXboard(const EngineOptions& options, char* firstLine) {
    startXboard(options);
    int loopResult = executeCommand(firstLine);
    if (loopResult != -2) mainLoop(loopResult);
    return 0;
}
