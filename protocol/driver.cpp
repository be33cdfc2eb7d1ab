// The program's spine: start-up, the main loop that decides between thinking, pondering and
// reading, and the xboard command reader.
#include "protocol/driver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "protocol/book.h"
#include "protocol/bookfile.h"
#include "protocol/movetext.h"
#include "protocol/options.h"
#include "protocol/platform.h"
#include "search/hashtable.h"
#include "search/think.h"

int engineSide = -1;
int maxDepth = 32;
int timeLeft = 30000;
int movesPerControl = 0;
int incrementSeconds = 0;
int ponderEnabled = 0;
int postEnabled = 1;
int positionPlayable = 1;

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

// A position from outside input is played only when the engine can do so without corrupting its
// state; otherwise moves are refused and the engine does not think until the next set-up.
void setUpPosition(const char* text) {
    setPosition(text);
    positionPlayable = positionIsPlayable();
    if (!positionPlayable) std::fputs("tellusererror Illegal position\n", stdout);
}

bool mayPonder(int loopResult) {
    return loopResult == 0 && ponderEnabled && !bookInUse && engineSide != -1 && positionPlayable;
}

}  // namespace

int executeCommand(char* line) {
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& candidate : commandTable) {
        if (std::strncmp(line, candidate.name, static_cast<std::size_t>(candidate.prefix)) == 0) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        Move move = 0;
        const int result = playTextMove(line, board.sideToMove, move);
        if (result < 0) std::printf("UNKNOWN COMMAND: %s\n", line);
        return result;
    }

    switch (entry->command) {
        case CmdXboard:
            std::fputs("feature setboard=1 myname=\"Kestrove 5.2.1 RV\" colors=0 done=1\n", stdout);
            return -1;
        case CmdQuit: return -2;
        case CmdForce: engineSide = -1; return -1;
        case CmdGo: engineSide = board.sideToMove; return -1;
        case CmdNew:
            positionPlayable = 1;
            loadBook();
            return -1;
        case CmdSetboard: setUpPosition(argumentAt(line, 9)); return -1;
        case CmdSd: std::sscanf(argumentAt(line, 3), "%d", &maxDepth); return -1;
        case CmdTime: std::sscanf(argumentAt(line, 5), "%d", &timeLeft); return -1;
        case CmdLevel: {
            int baseTime = 0;  // read past, not used: the clock comes with every "time"
            std::sscanf(argumentAt(line, 6), "%d %d %d", &movesPerControl, &baseTime, &incrementSeconds);
            return -1;
        }
        case CmdHard: ponderEnabled = 1; return 0;
        case CmdEasy: ponderEnabled = 0; return -1;
        case CmdPost: postEnabled = 1; return -1;
        case CmdNopost: postEnabled = 0; return -1;
        case CmdIgnored: return -1;
    }
    return -1;
}

int readCommand() {
    char line[LineBufferSize];
    if (!readInputLine(line, LineBufferSize)) std::exit(0);  // the front end has gone
    return executeCommand(line);
}

void mainLoop() {
    int loopResult = -1;
    while (loopResult != -2) {
        if (engineSide == board.sideToMove && positionPlayable) {
            // -1 here means the engine has no legal move: the loop then waits for a command.
            loopResult = think(0);
        } else if (mayPonder(loopResult)) {
            loopResult = think(1);
        }
        // Right after an engine move that left the game going, go round again to ponder.
        if (!mayPonder(loopResult)) loopResult = readCommand();
    }
}

void startEngine(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::signal(SIGINT, SIG_IGN);  // front ends send it to interrupt; the protocol has "?" for that

    // Before the tables are built, so that --help and a mistyped option answer at once.
    const EngineOptions options = readEngineOptions(argc, argv);
    buildStaticTables();
    clearHashTables();
    if (!selectEngineBook(options.bookFile, programNameOf(argc > 0 ? argv[0] : nullptr))) std::exit(2);
    loadBook();

    if (options.fixedDepth) {
        timeLeft = 99999999;
        if (options.depth >= 0) maxDepth = options.depth;
        if (options.fen[0] != '\0') {
            setUpPosition(options.fen);
            engineSide = -1;
        }
    }
}
