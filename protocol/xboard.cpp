// SPDX-License-Identifier: GPL-3.0-or-later
// The classic xboard dialect: start-up, the main loop that decides between thinking, pondering
// and reading, the command reader and what the engine prints for the front end. A front end that
// asks for the second protocol version ("protover 2" or later) is handed to that dialect.
#include "protocol/xboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "game/book.h"
#include "game/bookfile.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/gameline.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "game/think.h"
#include "platform/platform.h"
#include "protocol/numbers.h"
#include "protocol/options.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/version.h"
#include "protocol/xboard2.h"
#include "protocol/xboard_output.h"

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
    CmdUndo,
    CmdRemove,
    CmdProtover,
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
    {"nopost", 6, CmdNopost},   {"result", 6, CmdIgnored},    {"undo", 4, CmdUndo},
    {"otim", 4, CmdIgnored},    {"computer", 8, CmdIgnored},  {"protover", 8, CmdProtover},
    {"accepted", 8, CmdIgnored}, {"random", 6, CmdIgnored},   {"rating", 6, CmdIgnored},
    {"name", 4, CmdIgnored},    {"remove", 6, CmdRemove},
};

// How long "xboard" waits for the line after it: a front end of the second protocol version sends
// "protover" at once, and then only its own feature line must answer.
constexpr int ProtoverWaitMs = 200;

// A line read ahead of its turn, which readCommand hands out before reading more.
char aheadLine[LineBufferSize];
int aheadState = 0;  // 0 none, 1 aheadLine waits, 2 the input ended

// Until a line is a command of this dialect or a move, the session has not told its dialect: a
// UCI line then still hands the session to UCI, and is the first line that dialect executes.
int dialectTold = 0;
int uciAsked = 0;
char uciFirstLine[UciLineSize];

// The text of a command's argument, starting offset characters into the line; a line too short
// to reach it has an empty argument.
const char* argumentAt(const char* line, std::size_t offset) {
    const std::size_t length = std::strlen(line);
    return line + (offset < length ? offset : length);
}

// One line per finished iteration, the score from the side to move's point of view.
void reportIteration(const IterationReport& report, void*) {
    if (settings.postEnabled) printThinkingLine(report, report.score, CastleAsKingMove);
}

// Any line from the front end stops a search: the engine then plays the best move it has.
bool inputArrived(void*) { return aheadState != 0 || inputPending(); }

void printMoveAndStatistics(const ThinkResult& result) {
    char text[6];
    std::printf("%d. ... %s\n", result.moveNumber, moveText(result.move, text));
    if (settings.postEnabled) printStatistics(result, result.score, 1);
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
// state, and only from a placement of eight ranks of eight squares (any other would shift the
// board); otherwise moves are refused and the engine does not think until the next set-up. The
// other fields are read leniently.
void setUpPosition(const char* text) {
    if (!setUpClassicPosition(text)) std::fputs("tellusererror Illegal position\n", stdout);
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
    return LoopContinue;
}

void readDepth(const char* text) { readInteger(text, -MaxDepthSetting, MaxDepthSetting, settings.maxDepth); }

// "xboard" followed by "protover 2" or later: the line after "xboard" is read ahead, waiting a
// little for it, and kept for readCommand.
int protocol2Follows() {
    if (aheadState != 0) return aheadState == 1 && asksForProtocol2(aheadLine);
    if (!waitForInput(ProtoverWaitMs)) return 0;
    aheadState = readInputLine(aheadLine, LineBufferSize) ? 1 : 2;
    return aheadState == 1 && asksForProtocol2(aheadLine);
}

bool mayPonder(int loopResult) {
    return loopResult == GameGoesOn && settings.ponderEnabled && !bookAnswers() && settings.engineSide != -1 &&
           game.positionPlayable;
}

}  // namespace

int setUpClassicPosition(const char* fen) {
    // A placement that is not eight ranks of eight squares would set up a shifted board.
    if (!fenPlacementFits(fen)) {
        refuseSetUp(fen);
        return 0;
    }
    return setUpGame(fen);
}

namespace {

// The request of a search in this dialect: the game's clock, budgeted as it has always been.
ThinkRequest classicRequest(int pondering) {
    ThinkRequest request = gameThinkRequest(pondering, inputArrived, reportIteration, nullptr);
    request.clock.classic = 1;
    return request;
}

}  // namespace

int thinkAndPlay() {
    ThinkResult result;
    // No legal move: nothing is searched or played.
    if (!chooseMove(classicRequest(0), result)) return LoopContinue;
    printMoveAndStatistics(result);
    const int code = playGameMove(result.move);
    printResult(code);
    return code;
}

int ponder() {
    ThinkResult result;
    chooseMove(classicRequest(1), result);
    return LoopContinue;
}

int executeCommand(char* line) {
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& candidate : commandTable) {
        if (std::strncmp(line, candidate.name, static_cast<std::size_t>(candidate.prefix)) == 0) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        const int code = playTextLine(line);
        if (code >= 0) dialectTold = 1;
        return code;
    }
    dialectTold = 1;

    switch (entry->command) {
        case CmdXboard:
            if (!protocol2Follows()) {
                std::fputs("feature setboard=1 myname=\"" KESTROVE_NAME "\" colors=0 done=1\n", stdout);
            }
            return LoopContinue;
        case CmdQuit: return LoopQuit;
        case CmdForce: settings.engineSide = -1; return LoopContinue;
        case CmdGo:
            settings.engineSide = gameBoard.sideToMove;
            if (!game.positionPlayable) printNoPosition("go");
            return LoopContinue;
        case CmdNew: newGame(); return LoopContinue;
        case CmdSetboard: setUpPosition(argumentAt(line, 9)); return LoopContinue;
        case CmdSd: readDepth(argumentAt(line, 3)); return LoopContinue;
        case CmdTime: {
            const char* text = argumentAt(line, 5);
            readInteger(text, -MaxClockCs, MaxClockCs, settings.timeLeft);
            return LoopContinue;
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
            return LoopContinue;
        }
        case CmdHard: settings.ponderEnabled = 1; return GameGoesOn;
        case CmdEasy: settings.ponderEnabled = 0; return LoopContinue;
        case CmdPost: settings.postEnabled = 1; return LoopContinue;
        case CmdNopost: settings.postEnabled = 0; return LoopContinue;
        // "remove" takes back both sides' last moves, so the engine goes on playing the same side.
        case CmdUndo: takeBackGameMoves(1); return LoopContinue;
        case CmdRemove: takeBackGameMoves(2); return LoopContinue;
        case CmdProtover:
            if (asksForProtocol2(line)) enterProtocol2();
            return LoopContinue;
        case CmdIgnored: return LoopContinue;
    }
    return LoopContinue;
}

int readCommand() {
    // Until the session has told its dialect a line may be UCI's, and is read as UCI reads its
    // lines; this dialect takes the first LineBufferSize - 1 characters of it.
    static char line[UciLineSize];
    if (aheadState == 1) {
        std::memcpy(line, aheadLine, sizeof aheadLine);
        aheadState = 0;
    } else if (aheadState == 2 || !readInputLine(line, dialectTold ? LineBufferSize : UciLineSize)) {
        return LoopQuit;  // the front end has gone: the session ends as after "quit"
    }
    if (!dialectTold && asksForUci(line)) {
        std::memcpy(uciFirstLine, line, sizeof uciFirstLine);
        uciAsked = 1;
        return LoopQuit;
    }
    line[LineBufferSize - 1] = '\0';
    return executeCommand(line);
}

void mainLoop(int loopResult) {
    while (loopResult != LoopQuit && !protocol2Chosen()) {
        if (settings.engineSide == gameBoard.sideToMove && game.positionPlayable) {
            // LoopContinue here means the engine has no legal move: the loop then waits for a command.
            loopResult = thinkAndPlay();
        } else if (mayPonder(loopResult)) {
            loopResult = ponder();
        }
        // Right after an engine move that left the game going, go round again to ponder.
        if (!mayPonder(loopResult)) loopResult = readCommand();
    }
}

void startXboard(const EngineOptions& options) {
    aheadState = 0;
    dialectTold = 0;
    uciAsked = 0;
    leaveProtocol2();
    settings.chess960 = 0;  // this dialect plays standard chess only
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
    if (loopResult != LoopQuit) mainLoop(loopResult);
    if (uciAsked) return runUci(uciFirstLine);
    if (loopResult != LoopQuit && protocol2Chosen()) return runProtocol2();
    return 0;
}
