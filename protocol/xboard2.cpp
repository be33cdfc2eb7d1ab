// SPDX-License-Identifier: GPL-3.0-or-later
// The command table of the second xboard dialect and what each command does. Commands are whole
// words here, as the protocol's document has them; a line that is no command is read as a move.
#include "protocol/xboard2.h"

#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "game/book.h"
#include "game/bookfile.h"
#include "game/game.h"
#include "game/gameboard.h"
#include "game/gameline.h"
#include "game/movetext.h"
#include "game/settings.h"
#include "moves/attacks.h"
#include "moves/movegen.h"
#include "protocol/numbers.h"
#include "protocol/version.h"
#include "protocol/optiontable.h"
#include "protocol/xboard2_session.h"
#include "protocol/xboard_output.h"
#include "search/threads.h"

Protocol2State xboard2;

namespace {

// Only what works is declared. sigint=0 and sigterm=0: the engine polls its input while it
// searches and ends on "quit"; colors=0: it plays the side "go" gives it. The option lines come
// before it, so that this line, the last, ends the front end's wait with done=1.
constexpr const char* FeatureLine =
    "feature ping=1 setboard=1 playother=1 usermove=0 time=1 draw=0 sigint=0 sigterm=0 reuse=1 analyze=1 "
    "colors=0 smp=1 memory=1 exclude=1 variants=\"normal,fischerandom\" myname=\"" KESTROVE_NAME "\" done=1\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsWord(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skipBlanks(const char* text) {
    while (isBlank(*text)) ++text;
    return text;
}

// The line without its line end and trailing blanks.
void trimEnd(char* line) {
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r' || isBlank(line[length - 1]))) {
        line[--length] = '\0';
    }
}

// ---- what the commands do ----

void reportBookText(const char* text, int) { std::printf("# the book names no legal move with %s\n", text); }

// Commands that give the engine a side to play end analysis mode first.
void leaveAnalysis() {
    xboard2.analysing = 0;
    xboard2.analysisPending = 0;
}

// What the options tell the user: news as a comment, which front ends pass over, and refusals as
// an error the front end shows (xboard in a dialog): a setting comes from the user's own
// configuration or a menu, and an "Error" line would only reach the debug log.
void noteComment(const char* text) { std::printf("# %s\n", text); }
void refuseToUser(const char* text) { std::printf("tellusererror %s\n", text); }

const OptionVoice protocol2Voice{noteComment, refuseToUser, 0};

// After the position changed: the reply the engine expected is gone, the game goes on, every
// root move is analysed again, and an analysis starts again on the new position.
void positionChanged() {
    xboard2.expectedReply = 0;
    xboard2.excludedCount = 0;
    xboard2.gameEnded = 0;
    if (xboard2.analysing) xboard2.analysisPending = 1;
}

int playMoveText(const char* text, const char* line) {
    char buffer[Protocol2LineSize];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    Move move = 0;
    const int status = lookupTextMove(buffer, move, ExactReading);
    if (status == TextLegal) {
        const int code = playGameMove(move);
        printResult(code);
        positionChanged();
        xboard2.gameEnded = code != GameGoesOn;
    } else if (status == TextIllegal) {
        std::printf("Illegal move: %s\n", text);
    } else {
        std::printf("Error (unknown command): %s\n", line);
    }
    return LoopContinue;
}

// "undo" takes back one move, "remove" two with the engine then playing the same side.
void takeBackMoves(int count) {
    if (takeBackGameMoves(count)) positionChanged();
}

// The book's moves for the position, one per line after a blank, and an empty line. Some text
// always comes: xboard takes every line that starts with a blank for book text until one does not,
// and would otherwise gather the next thinking lines into its book window.
void printBookMoves() {
    const int plyClock = live.kind != NoSearch ? live.rootPlyClock : gameBoard.plyClock;
    const int ply = bookPlyOf(plyClock);
    Move moves[BookGames];
    int games[BookGames];
    int distinct = 0;
    for (int g = 0; bookAnswers() && ply >= 0 && ply < BookPlies && g < BookGames; ++g) {
        if (book.bookGameSide[g] == NoEngineGame || book.bookMoves[g][ply] == 0) continue;
        int k = 0;
        while (k < distinct && moves[k] != book.bookMoves[g][ply]) ++k;
        if (k == distinct) {
            moves[distinct] = book.bookMoves[g][ply];
            games[distinct++] = 0;
        }
        ++games[k];
    }
    if (distinct == 0) std::printf(" no book move\n");
    for (int k = 0; k < distinct; ++k) {
        char text[6];
        std::printf(" %s %d %s\n", gameMoveText(moves[k], protocol2CastlingForm(), text), games[k],
                    games[k] == 1 ? "game" : "games");
    }
    std::printf("\n");
}

int onNothing(const char*, const char*) { return LoopContinue; }
int onQuit(const char*, const char*) { return LoopQuit; }

void printFeatures() {
    printProtocol2Options();
    std::fputs(FeatureLine, stdout);
}

int onProtover(const char*, const char* line) {
    if (asksForProtocol2(line)) printFeatures();
    return LoopContinue;
}

// "new" is a game of standard chess, unless "variant" follows it.
int onNew(const char*, const char*) {
    settings.chess960 = 0;
    startNewGame(engineBookFile(), reportBookText);
    settings.engineSide = Black;
    settings.maxDepth = GameSettings{}.maxDepth;
    xboard2.ponderPending = 0;
    positionChanged();
    return LoopContinue;
}

// A position that follows from the game's by a move or two continues the game with them, so that
// the game record and the history stay and a take-back can go back through them: front ends that
// play some moves themselves (PyChess from its own book) pass them on as a set-up.
// A text that is no FEN position (not eight ranks of eight squares, no side to move "w" or "b",
// castling or en-passant fields that mean nothing, counters that are no numbers) is refused as a
// position the engine cannot play.
int onSetboard(const char* args, const char*) {
    Move moves[2];
    const int fits = fenTextFits(args);
    const int count = fits ? movesToPosition(args, moves) : -1;
    int code = GameGoesOn;
    for (int i = 0; i < count; ++i) code = playGameMove(moves[i]);
    if (!fits) refuseSetUp(args);
    if (!fits || (count < 0 && !setUpGameWithBook(args))) std::printf("tellusererror Illegal position: %s\n", args);
    printResult(code);
    xboard2.ponderPending = 0;
    positionChanged();
    xboard2.gameEnded = code != GameGoesOn;
    return LoopContinue;
}

// "variant fischerandom" makes the game Chess960 (a "setboard" with its start position follows);
// "variant normal" makes it standard chess again.
int onVariant(const char* args, const char* line) {
    if (std::strcmp(args, "fischerandom") == 0) {
        settings.chess960 = 1;
    } else if (std::strcmp(args, "normal") == 0) {
        settings.chess960 = 0;
    } else {
        std::printf("Error (variant not supported): %s\n", line);
    }
    return LoopContinue;
}

int onForce(const char*, const char*) {
    settings.engineSide = -1;
    return LoopContinue;
}

int onGo(const char*, const char*) {
    leaveAnalysis();
    settings.engineSide = gameBoard.sideToMove;
    xboard2.gameEnded = 0;
    if (!game.positionPlayable) printNoPosition("go");
    return LoopContinue;
}

int onPlayother(const char*, const char*) {
    leaveAnalysis();
    settings.engineSide = gameBoard.sideToMove ^ 1;
    xboard2.gameEnded = 0;
    xboard2.ponderPending = 1;
    return LoopContinue;
}

// The obsolete colour commands name the side on move (front ends send them only then); the engine
// takes the other one.
int onWhite(const char*, const char*) {
    leaveAnalysis();
    settings.engineSide = Black;
    return LoopContinue;
}

int onBlack(const char*, const char*) {
    leaveAnalysis();
    settings.engineSide = White;
    return LoopContinue;
}

int onResult(const char*, const char*) {
    settings.engineSide = -1;
    return LoopContinue;
}

// "level MOVES BASE INCREMENT": BASE is minutes or minutes:seconds and may carry more text, which
// is skipped; the increment is in seconds and may have a fraction. The clock itself comes with
// every "time".
int onLevel(const char* args, const char*) {
    const char* text = args;
    int moves = 0;
    if (!readInteger(text, -MaxMovesPerControl, MaxMovesPerControl, moves)) return LoopContinue;
    settings.movesPerControl = moves;
    settings.moveTimeMs = 0;
    text = skipBlanks(text);
    if (*text == '\0') return LoopContinue;
    while (!endsWord(*text)) ++text;
    int increment = 0;
    if (readSecondsAsMs(text, -MaxIncrementMs, MaxIncrementMs, increment)) settings.incrementMs = increment;
    return LoopContinue;
}

int onSt(const char* args, const char*) {
    const char* text = args;
    int ms = 0;
    if (readSecondsAsMs(text, 0, MaxMoveTimeMs, ms)) settings.moveTimeMs = ms;
    return LoopContinue;
}

int onSd(const char* args, const char*) {
    const char* text = args;
    readInteger(text, -MaxDepthSetting, MaxDepthSetting, settings.maxDepth);
    return LoopContinue;
}

int onTime(const char* args, const char*) {
    const char* text = args;
    readInteger(text, -MaxClockCs, MaxClockCs, settings.timeLeft);
    return LoopContinue;
}

int onUsermove(const char* args, const char* line) { return playMoveText(args, line); }

int onPing(const char* args, const char*) {
    std::printf("pong %s\n", args);
    return LoopContinue;
}

int onHint(const char*, const char*) {
    const Move move = hintMove();
    char text[6];
    if (move != 0) std::printf("Hint: %s\n", gameMoveText(move, protocol2CastlingForm(), text));
    return LoopContinue;
}

int onBk(const char*, const char*) {
    printBookMoves();
    return LoopContinue;
}

int onUndo(const char*, const char*) {
    takeBackMoves(1);
    return LoopContinue;
}

int onRemove(const char*, const char*) {
    takeBackMoves(2);
    xboard2.ponderPending = 1;
    return LoopContinue;
}

// Pondering starts after the engine's next move, not on the opponent's move it waits for now: a
// new game's first move is never pondered on.
int onHard(const char*, const char*) {
    settings.ponderEnabled = 1;
    return LoopContinue;
}

// "cores N": the threads the next search may use (xboard sends it before each game), the UCI
// option Threads.
int onCores(const char* args, const char*) {
    setOption(*findOption("Threads", InAnyDialect), args, protocol2Voice, "cores");
    return LoopContinue;
}

// "memory N": the megabytes both tables may take together (xboard sends it before each game),
// the UCI option Hash.
int onMemory(const char* args, const char*) {
    setOption(*findOption("Hash", InAnyDialect), args, protocol2Voice, "memory");
    return LoopContinue;
}

// "option NAME=VALUE", or "option NAME" for a button: an option of the feature lines.
int onOption(const char* args, const char*) {
    char name[Protocol2LineSize];
    std::snprintf(name, sizeof name, "%s", args);
    char* equals = std::strchr(name, '=');
    const char* value = "";
    if (equals != nullptr) {
        *equals = '\0';
        value = equals + 1;
    }
    const EngineOption* option = findOption(name, InProtocol2);
    if (option == nullptr) {
        trimEnd(name);
        std::printf("tellusererror no option is called \"%s\"\n", name);
        return LoopContinue;
    }
    setOption(*option, value, protocol2Voice, nullptr);
    return LoopContinue;
}

int isExcluded(Move move) {
    for (int i = 0; i < xboard2.excludedCount; ++i) {
        if (xboard2.excluded[i] == move) return 1;
    }
    return 0;
}

// "exclude MOVE" and "include MOVE" take a root move out of the analysis or bring it back;
// "exclude all" takes every move out, "include all" brings every move back. An analysis starts
// again with the moves now left; with none left nothing is searched until a move comes back.
int changeAnalysedMoves(const char* args, const char* line, int exclude) {
    Move legal[MaxMoves];
    int count = 0;
    generateMoves(gameBoard, checkersOf(gameBoard, gameBoard.sideToMove), gameBoard.sideToMove, legal, count);
    if (std::strcmp(args, "all") == 0) {
        xboard2.excludedCount = 0;
        for (int i = 0; exclude && i < count; ++i) xboard2.excluded[xboard2.excludedCount++] = legal[i];
    } else {
        char text[Protocol2LineSize];
        std::snprintf(text, sizeof text, "%s", args);
        Move move = 0;
        if (!game.positionPlayable || lookupTextMove(text, move, ExactReading) != TextLegal) {
            std::printf("Error (no such move here): %s\n", line);
            return LoopContinue;
        }
        if (exclude && !isExcluded(move)) {
            xboard2.excluded[xboard2.excludedCount++] = move;
        } else if (!exclude) {
            int kept = 0;
            for (int i = 0; i < xboard2.excludedCount; ++i) {
                if (xboard2.excluded[i] != move) xboard2.excluded[kept++] = xboard2.excluded[i];
            }
            xboard2.excludedCount = kept;
        }
    }
    if (count > 0 && xboard2.excludedCount == count) std::printf("Error (every move excluded): %s\n", line);
    live.rootKey = 0;  // the last search's status is not this analysis's
    if (xboard2.analysing) xboard2.analysisPending = 1;
    return LoopContinue;
}

int onExclude(const char* args, const char* line) { return changeAnalysedMoves(args, line, 1); }
int onInclude(const char* args, const char* line) { return changeAnalysedMoves(args, line, 0); }

int onEasy(const char*, const char*) {
    settings.ponderEnabled = 0;
    return LoopContinue;
}

int onPost(const char*, const char*) {
    settings.postEnabled = 1;
    return LoopContinue;
}

int onNopost(const char*, const char*) {
    settings.postEnabled = 0;
    return LoopContinue;
}

int onAnalyze(const char*, const char*) {
    if (!game.positionPlayable) printNoPosition("analyze");
    xboard2.analysing = 1;
    xboard2.analysisPending = 1;
    settings.engineSide = -1;
    return LoopContinue;
}

int onExit(const char*, const char*) {
    if (xboard2.analysing) {
        leaveAnalysis();
        settings.engineSide = -1;
    }
    return LoopContinue;
}

int onStatus(const char*, const char*) {
    if (xboard2.analysing) printSearchStatus();
    return LoopContinue;
}

using Handler = int (*)(const char* args, const char* line);

struct Command2 {
    const char* name;
    Handler run;
    // What the line does to a search running when it arrives: the engine's own, a ponder search,
    // an analysis.
    LineEffect duringOwnMove;
    LineEffect duringPonder;
    LineEffect duringAnalysis;
};

constexpr LineEffect K = KeepSearching;
constexpr LineEffect M = MoveNow;
constexpr LineEffect S = StopSearch;

// Lines that change the position or the engine's part end every search (the engine's own without
// a move); "?" makes the engine move now; the rest wait for the engine's move, or are answered at
// once while it ponders or analyses. "force" and "analyze" leave an analysis as it is: the engine
// already plays neither side there, and the position stays the same, so its analysis goes on.
// "memory" and "option" end a ponder search or an analysis, which starts again once they are
// done: the tables never change under a search, and a new number of lines shows at once. An
// analysis starts again with the moves "exclude" and "include" leave it.
constexpr Command2 commands[] = {
    {"xboard", onNothing, K, K, K},       {"protover", onProtover, K, K, K},
    {"accepted", onNothing, K, K, K},     {"rejected", onNothing, K, K, K},
    {"new", onNew, S, S, S},              {"quit", onQuit, S, S, S},
    {"random", onNothing, K, K, K},       {"force", onForce, S, S, K},
    {"variant", onVariant, S, S, S},
    {"go", onGo, S, S, S},                {"playother", onPlayother, S, S, S},
    {"white", onWhite, S, S, S},          {"black", onBlack, S, S, S},
    {"level", onLevel, K, K, K},          {"st", onSt, K, K, K},
    {"sd", onSd, K, K, K},                {"time", onTime, K, K, K},
    {"otim", onNothing, K, K, K},         {"usermove", onUsermove, K, S, S},
    {"?", onNothing, M, K, K},            {"ping", onPing, K, K, K},
    {"draw", onNothing, K, K, K},         {"result", onResult, S, S, S},
    {"setboard", onSetboard, S, S, S},    {"hint", onHint, K, K, K},
    {"bk", onBk, K, K, K},                {"undo", onUndo, S, S, S},
    {"remove", onRemove, S, S, S},        {"hard", onHard, K, K, K},
    {"easy", onEasy, K, S, K},            {"post", onPost, K, K, K},
    {"nopost", onNopost, K, K, K},        {"analyze", onAnalyze, S, S, K},
    {"exit", onExit, K, K, S},            {".", onStatus, K, K, K},
    {"name", onNothing, K, K, K},         {"rating", onNothing, K, K, K},
    {"ics", onNothing, K, K, K},          {"computer", onNothing, K, K, K},
    {"cores", onCores, K, K, K},          {"memory", onMemory, K, S, S},
    {"egtpath", onNothing, K, K, K},      {"option", onOption, K, S, S},
    {"exclude", onExclude, K, K, S},      {"include", onInclude, K, K, S},
};

// The command a line starts with, and where its arguments begin; null for no command.
const Command2* commandOf(const char* line, const char*& args) {
    const char* word = skipBlanks(line);
    std::size_t length = 0;
    while (!endsWord(word[length])) ++length;
    for (const Command2& command : commands) {
        if (std::strlen(command.name) == length && std::strncmp(word, command.name, length) == 0) {
            args = skipBlanks(word + length);
            return &command;
        }
    }
    args = word;
    return nullptr;
}

}  // namespace

int asksForProtocol2(const char* line) {
    const char* text = skipBlanks(line);
    if (std::strncmp(text, "protover", 8) != 0 || !isBlank(text[8])) return 0;
    text += 8;
    int version = 0;
    return readInteger(text, 0, 1 << 16, version) && version >= 2 ? 1 : 0;
}

int protocol2Chosen() { return xboard2.chosen; }

int protocol2CastlingForm() { return settings.chess960 ? CastleInLetters : CastleAsKingMove; }

void leaveProtocol2() {
    xboard2 = Protocol2State{};
    pendingLines.first = 0;
    pendingLines.count = 0;
    pendingLines.endOfInput = 0;
    live = LiveSearch{};
}

void enterProtocol2() {
    leaveProtocol2();
    xboard2.chosen = 1;
    resetSessionOptions();
    printFeatures();
}

LineEffect effectDuring(SearchKind kind, const char* line) {
    const char* args = nullptr;
    const Command2* command = commandOf(line, args);
    if (command == nullptr) {
        // A move changes the position the engine ponders or analyses; anything else is answered.
        if (kind == OwnMoveSearch || !isMoveText(args)) return KeepSearching;
        return StopSearch;
    }
    switch (kind) {
        case OwnMoveSearch: return command->duringOwnMove;
        case PonderSearch: return command->duringPonder;
        case AnalysisSearch: return command->duringAnalysis;
        default: return KeepSearching;
    }
}

int executeProtocol2(char* line) {
    trimEnd(line);
    const char* args = nullptr;
    const Command2* command = commandOf(line, args);
    if (command != nullptr) return command->run(args, line);
    if (*args == '\0') return LoopContinue;  // an empty line
    return playMoveText(args, line);
}
