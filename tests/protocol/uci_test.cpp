// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI dialect, one scripted session at a time: what it answers, how it sets up positions,
// what each "go" asks of the search, and how lines that arrive during a search are taken.
#include "protocol/uci.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameline.h"
#include "game/settings.h"
#include "game/think.h"
#include "game/timebudget.h"
#include "platform/platform.h"
#include "protocol/version.h"
#include "protocol/optiontable.h"
#include "search/deepening.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/threads.h"
#include "tests/search/search_helpers.h"
#include "tests/protocol/protocol_helpers.h"
#include "tests/support.h"

namespace {

// A line of a script, handed out during a search only after the search has asked that many more
// times whether input waits (once as it begins, then every 4096 nodes: pollNode), so that a test
// knows how far the search has gone when the line arrives. Outside a search every line is read at once. The text EndOfInput
// stands for the front end closing the pipe. After the last line the front end stays silent.
const std::string EndOfInput = "\x04";

// The node count at which a search that began with no line waiting asks for input the k-th time
// after the look as it begins.
constexpr std::uint64_t pollNode(int k) { return static_cast<std::uint64_t>(k) * 4096; }

struct ScriptLine {
    std::string text;
    int afterPolls = 0;
};

std::vector<ScriptLine> script;
std::size_t nextLine = 0;
int pollsWaited = 0;
// The nodes the search had done when each line was read.
std::vector<std::uint64_t> nodesAtRead;

int scriptPending() {
    if (nextLine >= script.size()) return 0;
    if (pollsWaited < script[nextLine].afterPolls) {
        ++pollsWaited;
        return 0;
    }
    return 1;
}

int scriptReadLine(char* buf, int size) {
    if (nextLine >= script.size()) return 0;
    nodesAtRead.push_back(mainSearch().nodeCount + mainSearch().quiescenceNodeCount);
    if (script[nextLine].text == EndOfInput) return 0;
    std::snprintf(buf, static_cast<std::size_t>(size), "%s\n", script[nextLine].text.c_str());
    ++nextLine;
    pollsWaited = 0;
    return 1;
}

const UciInput scriptInput{scriptPending, scriptReadLine};

const char* const Handshake = protocoltest::UciHandshake;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The index of the first line that starts with prefix, or -1.
int firstLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    return -1;
}

int countLines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The number after word in line, or -1 when the word is not there.
long long field(const std::string& line, const std::string& word) {
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w == word) {
            long long value = -1;
            in >> value;
            return value;
        }
    }
    return -1;
}

// The nodes the search had done when it gave its answer: the last info line's count.
long long finalNodes(const std::vector<std::string>& lines) {
    long long nodes = -1;
    for (const std::string& line : lines) {
        if (line.rfind("info ", 0) == 0 && field(line, "nodes") >= 0) nodes = field(line, "nodes");
    }
    return nodes;
}

// The plan of a go line at the start of a game, with no earlier clock to go by.
UciGoPlan planFresh(const char* words, int ownBook) {
    UciClockHistory clocks{};
    return planGo(words, ownBook, clocks);
}

// The time limits a plan gives at full strength.
TimeLimits timeOf(const UciGoPlan& plan) { return searchLimits(plan.clock, StrengthLevel{}).time; }

// The limits protocol 2 gives for the game settings' clock in the current position, with the Move
// Overhead in effect.
TimeLimits protocol2Limits() {
    SearchClock clock = gameClock(0);
    return searchLimits(clock, StrengthLevel{}).time;
}

class UciTest : public testing::Test {
protected:
    // Sessions read the book from the working directory: an empty one has none.
    void SetUp() override {
        std::random_device seed;
        home = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("kestrove-uci-" + std::to_string(seed()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        searchtest::freshState();
        setUpGame(StartPositionFen);
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        setHashSize(DefaultHashMegabytes);
        setUpGame(StartPositionFen);
        book.bookInUse = 0;
    }

    // Runs a session from its first line ("uci") to the script's end and returns its output
    // after the handshake, which it checks.
    static std::string session(const std::vector<ScriptLine>& lines) {
        script = lines;
        script.insert(script.begin(), ScriptLine{"uci"});
        nextLine = 1;
        pollsWaited = 0;
        nodesAtRead.clear();
        nodesAtRead.push_back(0);
        testing::internal::CaptureStdout();
        const int status = runUciSession("uci\n", scriptInput);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.substr(0, std::strlen(Handshake)), Handshake);
        return out.size() >= std::strlen(Handshake) ? out.substr(std::strlen(Handshake)) : out;
    }

    // The bestmove line's move and ponder move.
    static void bestMove(const std::vector<std::string>& lines, std::string& move, std::string& ponder) {
        move.clear();
        ponder.clear();
        const int at = firstLine(lines, "bestmove ");
        if (at < 0) return;
        std::istringstream in(lines[static_cast<std::size_t>(at)]);
        std::string word;
        in >> word >> move >> word >> ponder;
    }

    std::filesystem::path home;
    std::filesystem::path dir;
};

TEST_F(UciTest, AnswersOutsideASearch) {
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"isready", "readyok\n"},
        {"  \t isready \r", "readyok\n"},
        {"uci", Handshake},
        // Words that name no command are skipped.
        {"joho isready", "readyok\n"},
        {"", ""},
        {"hello", ""},
        {"debug on", ""},
        {"register later", ""},
        {"ucinewgame", ""},
        // Nothing runs: there is nothing to stop.
        {"stop", ""},
        {"ponderhit", ""},
        {"readyok", ""},
        {"isreadyx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(session({{c.line}}), c.out);
    }
}

TEST_F(UciTest, QuitEndsTheSessionAndNothingAfterItIsRead) {
    EXPECT_EQ(session({{"isready"}, {"quit"}, {"isready"}}), "readyok\n");
    EXPECT_EQ(nextLine, 3u);
}

// Each option read through the same checks: a value it cannot take is refused in one info string
// and the option keeps the value it had.
TEST_F(UciTest, Options) {
    struct Case {
        const char* line;
        const char* out;
        std::uint64_t entries;  // per table afterwards
        int* setting;           // a setting the line changes or keeps, and its value afterwards
        int after;
    };
    const std::uint64_t Default = HashEntries;
    int& lines = optionSettings.multiPv;
    int& threads = settings.searchThreads;
    const Case cases[] = {
        {"setoption name Hash value 128", "", Default, nullptr, 0},
        {"setoption name hash value 256", "", 2 * Default, nullptr, 0},
        {"setoption   name   HASH   value   256  ", "", 2 * Default, nullptr, 0},
        // The largest power of two of entries that fits, from 1 MiB up; what differs is said.
        {"setoption name Hash value 300", "info string Hash 300 asked: two tables of 16777216 entries, 256 MB, in use\n",
         2 * Default, nullptr, 0},
        {"setoption name Hash value 16", "", Default / 8, nullptr, 0},
        {"setoption name Hash value 1", "", Default / 128, nullptr, 0},
        {"setoption name Hash value 3", "info string Hash 3 asked: two tables of 131072 entries, 2 MB, in use\n",
         Default / 64, nullptr, 0},
        {"setoption name Hash value 127", "info string Hash 127 asked: two tables of 4194304 entries, 64 MB, in use\n",
         Default / 2, nullptr, 0},
        // What is out of range or no number is refused, and the tables keep their size.
#define HASH_REFUSED(value) \
    "info string setoption refused: Hash takes a number of megabytes from 1 to " KESTROVE_TEST_HASH_MAX ", not \"" value "\"\n"
        {"setoption name Hash value 0", HASH_REFUSED("0"), Default / 2, nullptr, 0},
        {"setoption name Hash value -5", HASH_REFUSED("-5"), Default / 2, nullptr, 0},
        {"setoption name Hash value " KESTROVE_TEST_HASH_BEYOND, HASH_REFUSED(KESTROVE_TEST_HASH_BEYOND), Default / 2, nullptr, 0},
        {"setoption name Hash value 99999999999999999999", HASH_REFUSED("99999999999999999999"), Default / 2, nullptr, 0},
        {"setoption name Hash value 64k", HASH_REFUSED("64k"), Default / 2, nullptr, 0},
        {"setoption name Hash value lots", HASH_REFUSED("lots"), Default / 2, nullptr, 0},
        {"setoption name Hash", HASH_REFUSED(""), Default / 2, nullptr, 0},
#undef HASH_REFUSED
        {"setoption name Hash value 128", "", Default, nullptr, 0},
        {"setoption name Ponder value true", "", Default, &optionSettings.ponder, 1},
        {"setoption name OWNBOOK value False", "", Default, &optionSettings.ownBook, 0},
        {"setoption name OwnBook value maybe", "info string setoption refused: OwnBook takes true or false, not \"maybe\"\n",
         Default, &optionSettings.ownBook, 1},
        {"setoption name Own Book value true", "info string setoption refused: no option is called \"Own Book\"\n",
         Default, nullptr, 0},
        {"setoption name UCI_AnalyseMode value true", "", Default, &optionSettings.analyseMode, 1},
        {"setoption name MultiPV value 64", "", Default, &lines, 64},
        {"setoption name multipv value 3", "", Default, &lines, 3},
        {"setoption name MultiPV value 0", "info string setoption refused: MultiPV takes a number from 1 to 64, not \"0\"\n",
         Default, &lines, 1},
        {"setoption name MultiPV value 65",
         "info string setoption refused: MultiPV takes a number from 1 to 64, not \"65\"\n", Default, &lines, 1},
        {"setoption name MultiPV value 3x",
         "info string setoption refused: MultiPV takes a number from 1 to 64, not \"3x\"\n", Default, &lines, 1},
        {"setoption name Threads value 4", "", Default, &threads, 4},
        {"setoption name Threads value 99999999999999999999",
         "info string setoption refused: Threads takes a number from 1 to 256, not \"99999999999999999999\"\n", Default,
         &threads, 1},
        {"setoption name Clear Hash", "", Default, nullptr, 0},
        {"setoption name clear   hash value anything", "", Default, nullptr, 0},
        {"setoption name Clear", "info string setoption refused: no option is called \"Clear\"\n", Default, nullptr, 0},
        {"setoption Hash value 256", "info string setoption refused: \"name\" expected\n", Default, nullptr, 0},
        // The playing strength: a rating, a skill level and the switch between them.
        {"setoption name UCI_LimitStrength value true", "", Default, &settings.limitStrength, 1},
        {"setoption name UCI_Elo value 1500", "", Default, &settings.elo, 1500},
        {"setoption name UCI_Elo value 799",
         "info string setoption refused: UCI_Elo takes a rating from 800 to 2050, not \"799\"\n", Default,
         &settings.elo, 1500},
        {"setoption name UCI_Elo value 2051",
         "info string setoption refused: UCI_Elo takes a rating from 800 to 2050, not \"2051\"\n", Default,
         &settings.elo, 1500},
        {"setoption name skill level value 5", "", Default, &settings.skillLevel, 5},
        {"setoption name Skill Level value 21",
         "info string setoption refused: Skill Level takes a number from 0 to 20, not \"21\"\n", Default,
         &settings.skillLevel, 20},
        {"setoption name UCI_LimitStrength value 2",
         "info string setoption refused: UCI_LimitStrength takes true or false, not \"2\"\n", Default,
         &settings.limitStrength, 1},
    };
    const GameSettings saved = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        settings.searchThreads = 1;
        EXPECT_EQ(session({{c.line}}), c.out);
        EXPECT_EQ(engine.tables.indexMask + 1, c.entries);
        if (c.setting != nullptr) {
            EXPECT_EQ(*c.setting, c.after);
        }
    }
    settings = saved;
    settings.searchThreads = 1;
}

// A new session starts from the defaults of its options, except the tables' size and the
// threads, which the command line may have set.
TEST_F(UciTest, ASessionStartsFromTheDefaults) {
    session({{"setoption name MultiPV value 5"}, {"setoption name OwnBook value false"},
             {"setoption name UCI_AnalyseMode value true"}, {"setoption name Hash value 256"},
             {"setoption name Threads value 2"}});
    session({{"isready"}});
    EXPECT_EQ(optionSettings.multiPv, 1);
    EXPECT_EQ(optionSettings.ownBook, 1);
    EXPECT_EQ(optionSettings.analyseMode, 0);
    EXPECT_EQ(engine.tables.indexMask + 1, 2 * HashEntries);
    EXPECT_EQ(settings.searchThreads, 2);
    settings.searchThreads = 1;
}

// A book move needs a book, which the end-to-end tests give; here OwnBook only decides whether the
// book would be asked.
TEST_F(UciTest, OwnBookDecidesWhetherTheBookIsAsked) {
    EXPECT_EQ(planFresh("depth 3", 1).useBook, 1);
    EXPECT_EQ(planFresh("depth 3", 0).useBook, 0);
    EXPECT_EQ(planFresh("wtime 1000 btime 1000", 1).useBook, 1);
    // Analysis and special searches never take a book move.
    EXPECT_EQ(planFresh("infinite", 1).useBook, 0);
    EXPECT_EQ(planFresh("mate 3", 1).useBook, 0);
    EXPECT_EQ(planFresh("searchmoves e2e4 d2d4", 1).useBook, 0);
}

struct PositionCase {
    const char* before;    // a position line accepted first
    const char* line;      // the line under test
    const char* fen;       // what the game must be afterwards: this position ("" the start) ...
    std::vector<std::string> moves;  // ... and these moves played from it
    std::string out;
};

const char* const Unchanged = "; the position stays as it was\n";
const std::string NotLegal = "info string position refused: move 2 \"e2e4\" is no legal move there" + std::string(Unchanged);
const std::string NotCoordinate =
    "info string position refused: move 3 \"Nf3\" is not in coordinate form (e2e4, e7e8q)" + std::string(Unchanged);
const std::string NoPromotionPiece =
    "info string position refused: move 1 \"a7a8\" is not in coordinate form (e2e4, e7e8q)" + std::string(Unchanged);
const std::string NullMove =
    "info string position refused: move 1 \"0000\" is not in coordinate form (e2e4, e7e8q)" + std::string(Unchanged);
const std::string NoBase = "info string position refused: \"startpos\" or \"fen\" expected" + std::string(Unchanged);
const std::string BadFen(const char* fen) {
    return "info string position refused: cannot play from the FEN text \"" + std::string(fen) + "\"" + Unchanged;
}

const char* const Promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
const char* const Castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const Chess960Cramped = "1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1";
const char* const EnPassant = "4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1";

TEST_F(UciTest, PositionLinesSetUpOrRefuse) {
    const PositionCase cases[] = {
        {"isready", "position startpos", "", {}, "readyok\n"},
        {"", "position startpos moves e2e4 e7e5 g1f3", "", {"e2e4", "e7e5", "g1f3"}, ""},
        {"", "position \t startpos  moves e2e4\te7e5  \r", "", {"e2e4", "e7e5"}, ""},
        {"", "position startpos moves", "", {}, ""},
        // Unknown words before "moves" are skipped.
        {"", "position startpos joho moves d2d4", "", {"d2d4"}, ""},
        {"", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", Castling, {}, ""},
        {"", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", Castling, {"e1g1", "e8c8"}, ""},
        {"", "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n e8d7", Promotion, {"a7a8n", "e8d7"}, ""},
        {"", "position fen 4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1 moves d2d4 e4d3", EnPassant, {"d2d4", "e4d3"}, ""},
        // Four fields are enough: the counters start at their usual values.
        {"", "position fen 4k3/8/8/8/4p3/8/3P4/4K3 w - -", EnPassant, {}, ""},
        // A line that continues the last one, and one that leaves it.
        {"position startpos moves e2e4 e7e5", "position startpos moves e2e4 e7e5 g1f3 b8c6", "",
         {"e2e4", "e7e5", "g1f3", "b8c6"}, ""},
        {"position startpos moves e2e4 e7e5", "position startpos moves e2e4 c7c5", "", {"e2e4", "c7c5"}, ""},
        {"position startpos moves e2e4 e7e5", "position startpos moves e2e4", "", {"e2e4"}, ""},
        {"position startpos moves e2e4", "position startpos moves e2e4e7e5", "", {"e2e4"},
         "info string position refused: move 1 \"e2e4e7e5\" is not in coordinate form (e2e4, e7e8q)"
         "; the position stays as it was\n"},
        // Refusals leave the last accepted game.
        {"position startpos moves d2d4", "position startpos moves e2e4 e2e4", "", {"d2d4"}, NotLegal},
        {"position startpos moves d2d4 d7d5", "position startpos moves d2d4 d7d5 Nf3", "", {"d2d4", "d7d5"},
         NotCoordinate},
        {"position startpos moves d2d4", "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8", "", {"d2d4"},
         NoPromotionPiece},
        {"position startpos moves d2d4", "position startpos moves 0000", "", {"d2d4"}, NullMove},
        {"position startpos moves d2d4", "position", "", {"d2d4"}, NoBase},
        {"position startpos moves d2d4", "position e2e4", "", {"d2d4"}, NoBase},
        {"position startpos moves d2d4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1", "", {"d2d4"},
         BadFen("8/8/8/8/8/8/8/8 w - - 0 1")},
        {"position startpos moves d2d4", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "",
         {"d2d4"}, BadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1")},
        {"position startpos moves d2d4", "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", "", {"d2d4"},
         BadFen("4k3/8/8/8/8/8/8/4K3 x - - 0 1")},
        // The side not to move in check: a position no game reaches.
        {"position startpos moves d2d4", "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "", {"d2d4"},
         BadFen("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1")},
        {"position startpos moves d2d4", "position fen", "", {"d2d4"}, BadFen("")},
        {"position startpos moves d2d4", "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e3", "", {"d2d4"},
         "info string position refused: move 1 \"e1e3\" is no legal move there; the position stays as it "
         "was\n"},
        // Chess960: its set-ups, and castling as the king taking its own rook, only with UCI_Chess960.
        {"setoption name UCI_Chess960 value true", "position fen 1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1 moves c1b1 c8b8",
         Chess960Cramped, {"c1b1", "c8b8"}, ""},
        {"setoption name UCI_Chess960 value true", "position fen 1rk5/8/8/8/8/8/8/1RK5 w Bb - 0 1 moves c1b1",
         Chess960Cramped, {"c1b1"}, ""},
        {"setoption name UCI_Chess960 value true", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8",
         Castling, {"e1h1", "e8a8"}, ""},
        // The king's own move to its castling square names no castling there.
        {"setoption name UCI_Chess960 value true", "position fen 1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1 moves c1b1 c8c8",
         "", {},
         "info string position refused: move 2 \"c8c8\" is no legal move there; the position stays as it was\n"},
        {"position startpos moves d2d4", "position fen 1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1", "", {"d2d4"},
         BadFen("1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1")},
        {"position startpos moves d2d4", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1", "", {"d2d4"},
         "info string position refused: move 1 \"e1h1\" is no legal move there; the position stays as it "
         "was\n"},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.line);
        searchtest::freshState();
        EXPECT_EQ(session({{c.before}, {c.line}}), c.out);
        const BoardState got = gameBoard;
        const int length = game.length;
        support::playLine(c.fen, c.moves);
        EXPECT_EQ(got.positionKey, gameBoard.positionKey);
        EXPECT_EQ(got.stateFlags, gameBoard.stateFlags);
        EXPECT_EQ(got.sideToMove, gameBoard.sideToMove);
        EXPECT_EQ(got.plyClock, gameBoard.plyClock);
        EXPECT_EQ(length, static_cast<int>(c.moves.size()));
    }
}

// A refused position leaves the last accepted one, also when it is the first line: "go" answers
// with a move there, never with a silence that leaves the front end waiting.
TEST_F(UciTest, GoAfterARefusedPositionAnswersInTheLastOne) {
    struct Case {
        const char* before;
        const char* refused;
        char rank;  // of the origin of every legal answer
    };
    const Case cases[] = {
        {"", "position fen 8/8/8/8/8/8/8/8 w - - 0 1", '2'},
        {"position startpos moves d2d4", "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", '7'},
        {"position startpos moves d2d4", "position startpos moves e2e4 e2e4", '7'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        searchtest::freshState();
        const std::vector<std::string> lines = linesOf(session({{c.before}, {c.refused}, {"go depth 1"}}));
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        ASSERT_EQ(move.size(), 4u);
        EXPECT_TRUE(move[1] == c.rank || move[1] == (c.rank == '2' ? '1' : '8')) << move;
    }
}

// A line that does not fit the reader's buffer is refused whole, not played in part.
TEST_F(UciTest, LongLines) {
    // Knights out and back: four plies a round, a legal game of any length.
    const auto rounds = [](int n) {
        std::string line = "position startpos moves";
        for (int i = 0; i < n; ++i) line += " g1f3 g8f6 f3g1 f6g8";
        return line;
    };
    // Any game the line holds is set up, also one longer than the record keeps for take-backs:
    // a front end sends the whole game before every move, and a refusal would leave the engine
    // answering in a position the game has left.
    for (const int plies : {GameRecordPlies, GameRecordPlies + 400}) {
        SCOPED_TRACE(plies);
        const std::string line = rounds(plies / 4) + " e2e4";
        ASSERT_LT(line.size() + 2, static_cast<std::size_t>(uciLineSize()));
        const std::vector<std::string> lines = linesOf(session({{line}, {"go depth 2"}}));
        EXPECT_EQ(countLines(lines, "info string"), 0);
        EXPECT_EQ(game.length, GameRecordPlies);
        EXPECT_EQ(gameBoard.sideToMove, Black);
        std::string move;
        std::string reply;
        bestMove(lines, move, reply);
        EXPECT_TRUE(move.size() == 4 && (move[1] == '7' || move[1] == '8')) << move;  // Black's
    }
    // The line may fill the reader's buffer: its line end and the zero aside, every character.
    std::string full = rounds(GameRecordPlies / 4);
    full.append(static_cast<std::size_t>(uciLineSize() - 2) - full.size() - 5, ' ');
    full += " e2e4";
    ASSERT_EQ(full.size(), static_cast<std::size_t>(uciLineSize() - 2));
    EXPECT_EQ(session({{"position startpos moves d2d4"}, {full}}), "");
    EXPECT_EQ(gameBoard.sideToMove, Black);
    EXPECT_EQ(game.length, GameRecordPlies);

    std::string tooLong = rounds(GameRecordPlies / 4) + " e2e4";
    tooLong.append(static_cast<std::size_t>(uciLineSize()), ' ');
    tooLong += "e7e5";
    const std::string out = session({{"position startpos moves d2d4"}, {tooLong}});
    EXPECT_EQ(out, "info string position refused: the line is longer than " + std::to_string(uciLineSize() - 2) +
           " characters; the position stays as it was\n");
    EXPECT_EQ(game.length, 1);
}

TEST_F(UciTest, WhatGoAsksFor) {
    struct Case {
        const char* words;
        int maxDepth;
        std::uint64_t nodes;
        std::uint64_t soft;
        std::uint64_t hard;
        int ponder;
        int infinite;
        int searchmoves;
    };
    const std::uint64_t None = NoTimeLimit;
    // The start position: protocol 2's budget for 30 s with 32 moves to go, less the default Move
    // Overhead.
    support::SettingsGuard guard;
    settings.timeLeft = 3000;
    const TimeLimits thirty = protocol2Limits();
    settings.incrementMs = 500;
    const TimeLimits thirtyInc = protocol2Limits();
    const std::uint64_t Overhead = DefaultMoveOverheadMs + ClockLagMs;
    const Case cases[] = {
        {"", 32, 0, None, None, 0, 0, 0},
        {"depth 7", 7, 0, None, None, 0, 0, 0},
        {"depth 0", 0, 0, None, None, 0, 0, 0},
        {"depth 99999999999", MaxDepthSetting, 0, None, None, 0, 0, 0},
        {"nodes 5000", 32, 5000, None, None, 0, 0, 0},
        {"nodes 0", 32, 1, None, None, 0, 0, 0},
        {"nodes -7", 32, 1, None, None, 0, 0, 0},
        {"nodes 99999999999999999999999", 32, std::uint64_t{1} << 62, None, None, 0, 0, 0},
        {"movetime 500", 32, 0, 1000 - Overhead, 500 - Overhead, 0, 0, 0},
        {"wtime 30000 btime 1", 32, 0, thirty.softMs, thirty.hardMs, 0, 0, 0},
        // White is to move: Black's clock and increment do not count.
        {"btime 30000 binc 900", 32, 0, None, None, 0, 0, 0},
        {"wtime 30000 btime 30000 winc 500 binc 0", 32, 0, thirtyInc.softMs, thirtyInc.hardMs, 0, 0, 0},
        {"wtime 30000 movetime 100", 32, 0, 200 - Overhead, 100 - Overhead, 0, 0, 0},
        {"wtime 30000 movetime 99999", 32, 0, thirty.softMs, thirty.hardMs, 0, 0, 0},
        {"wtime -500", 32, 0, 0, 0, 0, 0, 0},
        {"infinite", DeepestIteration, 0, None, None, 0, 1, 0},
        {"infinite wtime 1000 depth 5", 5, 0, None, None, 0, 1, 0},
        {"ponder wtime 30000 btime 30000", 32, 0, None, None, 1, 0, 0},
        {"mate 3", 5, 0, None, None, 0, 0, 0},
        {"mate 3 depth 4", 4, 0, None, None, 0, 0, 0},
        {"mate 0", 32, 0, None, None, 0, 0, 0},
        {"searchmoves e2e4 d2d4 depth 3", 3, 0, None, None, 0, 0, 1},
        // Words it does not know, and numbers missing, change nothing.
        {"joho depth 3 wtime", 3, 0, None, None, 0, 0, 0},
        {"depth x nodes", 32, 0, None, None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const UciGoPlan plan = planFresh(c.words, 1);
        EXPECT_EQ(plan.clock.maxDepth, c.maxDepth);
        EXPECT_EQ(plan.clock.nodes, c.nodes);
        EXPECT_EQ(timeOf(plan).softMs, c.soft);
        EXPECT_EQ(timeOf(plan).hardMs, c.hard);
        EXPECT_EQ(plan.ponder, c.ponder);
        EXPECT_EQ(plan.infinite, c.infinite);
        EXPECT_EQ(plan.searchmoves, c.searchmoves);
    }
}

// The clock words give the budget an xboard game gives for the same clock, also with a number of
// moves to the next time control, which UCI counts down and xboard derives from the move number.
TEST_F(UciTest, ClockWordsThinkAsLongAsAnXboardGame) {
    struct Case {
        int movesPlayed;  // full moves before this one
        int movesToGo;    // what a front end sends at that move for 40 moves in 5 minutes
    };
    const Case cases[] = {{0, 40}, {1, 39}, {19, 21}, {38, 2}, {39, 1}, {40, 40}, {57, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movesPlayed);
        std::vector<std::string> moves;
        for (int i = 0; i < c.movesPlayed; ++i) {
            for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
                if (static_cast<int>(moves.size()) < 2 * c.movesPlayed) moves.push_back(m);
            }
        }
        support::playLine("", moves);
        support::SettingsGuard guard;
        settings.timeLeft = 12345;
        settings.movesPerControl = 40;
        settings.incrementMs = 2000;
        const TimeLimits xboard = protocol2Limits();
        const std::string words = "wtime 123450 btime 5 winc 2000 movestogo " + std::to_string(c.movesToGo);
        const UciGoPlan plan = planFresh(words.c_str(), 1);
        EXPECT_EQ(timeOf(plan).softMs, xboard.softMs);
        EXPECT_EQ(timeOf(plan).hardMs, xboard.hardMs);
    }
}

// A front end that leaves the increment out of "go", or rounds it down, as an adapter from xboard
// does: the budget takes the increment the game's clocks have shown and comes out as a protocol 2
// game's for the same clock and increment. Stopped ponder searches run no clock, so that each gain
// is exact; the last search is the one whose budget counts.
TEST_F(UciTest, ClocksShowTheIncrementAFrontEndLeftOut) {
    struct Case {
        const char* what;
        int clocks[4];          // White's clock at each go, in milliseconds
        const char* increment;  // the words of the go lines for it
        int newGameBefore;      // "ucinewgame" before the last go
        int xboardIncrementMs;  // the increment of the protocol 2 game with the same clock
    };
    const Case cases[] = {
        {"a tenth of a second left out", {10000, 10100, 10200, 10300}, "", 0, 100},
        {"1.1 s rounded down to a second", {10000, 11100, 12200, 13300}, " winc 1000 binc 1000", 0, 1100},
        {"the line's increment when the clocks show less", {10000, 10000, 10000, 10000}, " winc 500 binc 500", 0, 500},
        {"no increment", {10000, 10000, 10000, 10000}, "", 0, 0},
        {"a new game has shown nothing yet", {10000, 10100, 10200, 10300}, "", 1, 0},
    };
    const char* const positions[] = {
        "position startpos",
        "position startpos moves e2e4 e7e5",
        "position startpos moves e2e4 e7e5 g1f3 b8c6",
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6",
    };
    const GameSettings saved = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptLine> lines;
        for (int i = 0; i < 4; ++i) {
            const std::string clock = std::to_string(c.clocks[i]);
            const std::string go = "go wtime " + clock + " btime " + clock + c.increment;
            lines.push_back({positions[i]});
            if (i < 3) {
                lines.push_back({go + " ponder"});
                lines.push_back({"stop"});
            } else {
                if (c.newGameBefore) lines.push_back({"ucinewgame"});
                lines.push_back({go + " depth 1"});
            }
        }
        searchtest::freshState();
        const std::vector<std::string> out = linesOf(session(lines));
        ASSERT_EQ(countLines(out, "bestmove "), 4);
        // The same clock in protocol 2: "level 0 0:10 INCREMENT" and "time 1030".
        settings.movesPerControl = 0;
        settings.moveTimeMs = 0;
        settings.incrementMs = c.xboardIncrementMs;
        settings.timeLeft = c.clocks[3] / 10;
        const TimeLimits xboard = protocol2Limits();
        EXPECT_EQ(mainSearch().softLimitMs, xboard.softMs);
        EXPECT_EQ(mainSearch().hardLimitMs, xboard.hardMs);
    }
    settings = saved;
}

TEST_F(UciTest, SearchesAndAnswers) {
    struct Case {
        const char* fen;
        const char* go;
        const std::regex lastInfo;  // the last info line with a score
        const char* bestmove;       // the whole line
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go depth 4", std::regex("info depth 1 score mate 1 nodes \\d+ nps \\d+ time \\d+ pv a1a8"),
         "bestmove a1a8"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "go mate 2", std::regex("info depth 3 score mate 2 .* pv c6b6 a8b8 h1h8"),
         "bestmove c6b6 ponder a8b8"},
        // Scores are the side to move's: Black is mated.
        {"1k6/8/2K5/8/8/8/8/7R b - - 0 1", "go depth 3", std::regex("info depth 3 score mate -2 .* pv b8a8 c6b6 a8b8 h1h8"),
         "bestmove b8a8 ponder c6b6"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "go depth 2", std::regex("info depth 2 score mate -1 .* pv a8b8 h1h8"),
         "bestmove a8b8 ponder h1h8"},
        {"", "go depth 3", std::regex("info depth 3 score cp -?\\d+ nodes \\d+ nps \\d+ time \\d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+"),
         nullptr},
        // No legal move: mated, stalemated.
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "go depth 3", std::regex("info depth 0 score mate 0"), "bestmove 0000"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go wtime 1000 btime 1000", std::regex("info depth 0 score cp 0"), "bestmove 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go);
        searchtest::freshState();
        const std::string position = c.fen[0] == '\0' ? "position startpos" : std::string("position fen ") + c.fen;
        const std::vector<std::string> lines = linesOf(session({{position}, {c.go}}));
        ASSERT_FALSE(lines.empty());
        int lastScore = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(" score ") != std::string::npos) lastScore = static_cast<int>(i);
        }
        ASSERT_GE(lastScore, 0);
        EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(lastScore)], c.lastInfo))
            << lines[static_cast<std::size_t>(lastScore)];
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
        if (c.bestmove != nullptr) {
            EXPECT_EQ(lines.back(), c.bestmove);
        }
        EXPECT_EQ(firstLine(lines, "info string"), -1);
    }
}

// With UCI_Chess960 castling is written as the king taking its own rook, in the line, the answer
// and the moves searchmoves names: here castling mates (the king stays on c1, the rook goes to d1).
TEST_F(UciTest, Chess960CastlingIsTheKingTakingItsRook) {
    const char* const Mate = "position fen 2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1";
    const std::vector<std::vector<ScriptLine>> cases = {
        {{"setoption name UCI_Chess960 value true"}, {Mate}, {"go depth 2"}},
        {{"setoption name UCI_Chess960 value true"}, {Mate}, {"go depth 2 searchmoves a1a2 b1a1"}},
    };
    for (const std::vector<ScriptLine>& c : cases) {
        SCOPED_TRACE(c.back().text);
        searchtest::freshState();
        const std::vector<std::string> lines = linesOf(session(c));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "bestmove b1a1");
        EXPECT_GE(firstLine(lines, "info depth 1 score mate 1 "), 0);
        const std::string& first = lines[static_cast<std::size_t>(firstLine(lines, "info depth 1"))];
        EXPECT_NE(first.find(" pv b1a1"), std::string::npos) << first;
        EXPECT_EQ(firstLine(lines, "info string"), -1);
    }
}

// Each "go" form ends its search where it should and answers with one legal move.
TEST_F(UciTest, EveryGoFormAnswers) {
    struct Case {
        const char* go;
        int deepest;  // the deepest info line, 0 when not known beforehand
        long long leastNodes;
        long long mostNodes;
    };
    const Case cases[] = {
        {"go depth 5", 5, 1, -1},
        {"go depth 0", 0, 0, 0},  // no iteration: the first legal move stands in
        {"go nodes 20000", 0, 20000, 40000},
        {"go nodes 1", 0, 1, 1000},
        {"go movetime 30", 0, 1, -1},
        {"go wtime 2000 btime 2000 winc 10 binc 10", 0, 1, -1},
        {"go wtime 2000 btime 2000 movestogo 2", 0, 1, -1},
        {"go wtime 0 btime 0", 0, 1, -1},
        {"go searchmoves g1f3 depth 2", 2, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        searchtest::freshState();
        const std::vector<std::string> lines = linesOf(session({{"position startpos moves e2e4 e7e5"}, {c.go}}));
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        support::playLine("", {"e2e4", "e7e5"});
        EXPECT_NE(support::moveByText(move), 0) << move;
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        int deepest = 0;
        for (const std::string& line : lines) deepest = std::max(deepest, static_cast<int>(field(line, "depth")));
        if (c.deepest > 0) {
            EXPECT_EQ(deepest, c.deepest);
        }
        const long long nodes = finalNodes(lines);
        if (c.mostNodes == 0) {
            EXPECT_EQ(nodes, -1);  // nothing searched, nothing reported
        } else {
            EXPECT_GE(nodes, c.leastNodes);
            if (c.mostNodes > 0) {
                EXPECT_LE(nodes, c.mostNodes);
            }
        }
        EXPECT_EQ(firstLine(lines, "info string"), -1);
        if (std::string(c.go).find("searchmoves") != std::string::npos) {
            EXPECT_EQ(move, "g1f3");
        }
    }
}

// While a search runs, "isready" is answered at once and the search goes on; "stop", "ponderhit"
// and "quit" act on it; every other line waits for its end and is then executed in order.
TEST_F(UciTest, LinesDuringASearch) {
    const std::string Start = "position startpos";
    {
        SCOPED_TRACE("isready during a search");
        const std::vector<std::string> lines =
            linesOf(session({{Start}, {"go infinite"}, {"isready", 2}, {"stop", 3}}));
        const int ready = firstLine(lines, "readyok");
        ASSERT_GE(ready, 0);
        EXPECT_LT(ready, firstLine(lines, "bestmove "));
        // Read after two polls, stop after three more: the search went on in between.
        ASSERT_EQ(nodesAtRead.size(), 5u);
        EXPECT_GE(nodesAtRead[3], pollNode(2));
        EXPECT_GE(nodesAtRead[4], nodesAtRead[3] + 2u * 4096);
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    }
    {
        SCOPED_TRACE("stop right after go");
        const std::vector<std::string> lines = linesOf(session({{Start}, {"go infinite"}, {"stop"}}));
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        setUpGame(StartPositionFen);
        EXPECT_NE(support::moveByText(move), 0) << move;
    }
    {
        SCOPED_TRACE("other lines wait, in order");
        const std::vector<std::string> lines = linesOf(session({{Start},
                                                    {"go infinite"},
                                                    {"position startpos moves e2e4", 1},
                                                    {"go depth 1"},
                                                    {"setoption name Nothing"},
                                                    {"isready"},
                                                    {"stop", 1}}));
        ASSERT_EQ(countLines(lines, "bestmove "), 2);
        const int ready = firstLine(lines, "readyok");
        const int first = firstLine(lines, "bestmove ");
        const int refusal = firstLine(lines, "info string setoption refused");
        EXPECT_LT(ready, first);
        EXPECT_GT(refusal, first);
        // The first answer is White's in the start position, the second Black's after 1. e4.
        std::vector<std::string> answers;
        for (const std::string& line : lines) {
            if (line.rfind("bestmove ", 0) == 0) answers.push_back(line.substr(9, 4));
        }
        setUpGame(StartPositionFen);
        EXPECT_NE(support::moveByText(answers[0]), 0) << answers[0];
        support::playLine("", {"e2e4"});
        EXPECT_NE(support::moveByText(answers[1]), 0) << answers[1];
    }
    {
        SCOPED_TRACE("quit during a search");
        const std::vector<std::string> lines =
            linesOf(session({{Start}, {"go infinite"}, {"quit", 1}, {"isready"}}));
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        EXPECT_EQ(firstLine(lines, "readyok"), -1);
    }
    {
        SCOPED_TRACE("end of input during a search");
        const std::vector<std::string> lines = linesOf(session({{Start}, {"go infinite"}, {EndOfInput, 2}}));
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        EXPECT_GE(nodesAtRead.back(), pollNode(2));
    }
}

// "go ponder" and "go infinite" answer only when told to, even when the search ends by itself: a
// mate found, the depth reached, or no legal move at all. "isready" before the answer proves the wait.
TEST_F(UciTest, PonderAndInfiniteWaitForTheirAnswer) {
    struct Case {
        const char* position;
        const char* go;
        const char* release;  // "ponderhit" or "stop"
        const char* bestmove;
    };
    const Case cases[] = {
        {"position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go ponder wtime 1000 btime 1000", "ponderhit", "bestmove a1a8"},
        {"position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go ponder", "stop", "bestmove a1a8"},
        {"position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go infinite", "stop", "bestmove a1a8"},
        {"position startpos moves e2e4 e7e5", "go ponder depth 2", "ponderhit", nullptr},
        {"position startpos moves e2e4 e7e5", "go infinite depth 2", "stop", nullptr},
        {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "go ponder", "stop", "bestmove 0000"},
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", "stop", "bestmove 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        searchtest::freshState();
        const std::vector<std::string> lines = linesOf(session({{c.position}, {c.go}, {"isready"}, {c.release}}));
        const int ready = firstLine(lines, "readyok");
        const int best = firstLine(lines, "bestmove ");
        ASSERT_GE(best, 0);
        EXPECT_GE(ready, 0);
        EXPECT_LT(ready, best);
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        if (c.bestmove != nullptr) {
            EXPECT_EQ(lines[static_cast<std::size_t>(best)], c.bestmove);
        }
    }
    // "ponderhit" does not end an infinite search.
    const std::vector<std::string> lines =
        linesOf(session({{"position startpos"}, {"go infinite ponder depth 2"}, {"ponderhit"}, {"isready"}, {"stop"}}));
    EXPECT_LT(firstLine(lines, "readyok"), firstLine(lines, "bestmove "));
}

// A mate proved in a search whose answer waits ends its deepening: the line is not repeated for
// every further depth. The answer still waits for "stop" or "ponderhit"; a search that is to play
// its move at once deepens as it always has.
TEST_F(UciTest, AProvedMateEndsTheDeepeningOfASearchThatWaits) {
    struct Case {
        const char* go;
        const char* release;
        int iterations;
        int waits;  // the answer comes after "readyok"
    };
    const Case cases[] = {
        {"go infinite", "stop", 2, 1},
        {"go ponder", "ponderhit", 2, 1},
        {"go ponder wtime 1000 btime 1000", "stop", 2, 1},
        {"go depth 12", "isready", 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        searchtest::freshState();
        // 1... Kb8 2. Rh8#: the side to move is mated.
        const std::vector<std::string> lines =
            linesOf(session({{"position fen k7/8/1K6/8/8/8/8/7R b - - 1 1"}, {c.go}, {"isready"}, {c.release}}));
        EXPECT_EQ(countLines(lines, "info depth "), c.iterations);
        const int last = firstLine(lines, "info depth " + std::to_string(c.iterations) + " ");
        ASSERT_GE(last, 0);
        EXPECT_NE(lines[static_cast<std::size_t>(last)].find(" score mate -1 "), std::string::npos);
        const int best = firstLine(lines, "bestmove ");
        ASSERT_GE(best, 0);
        EXPECT_EQ(firstLine(lines, "readyok") < best, c.waits == 1);
        EXPECT_EQ(lines[static_cast<std::size_t>(best)], "bestmove a8b8 ponder h1h8");
    }
}

// While pondering no time limit applies; from the ponderhit on the search's own limits do,
// counted from "go", so that the time pondered counts toward the move: a search that pondered past
// its time moves at the ponderhit, one with time left searches on.
TEST_F(UciTest, PonderhitStartsTheClock) {
    struct Case {
        const char* go;
        int pollsBefore;  // the ponderhit comes after that many more polls
        int movesAtOnce;
    };
    // Sixteen polls (65536 nodes) take well over the 5 ms of "movetime 5", and far less than the
    // minute of the clock's soft limit.
    const Case cases[] = {
        {"go ponder movetime 5", 16, 1},
        {"go ponder wtime 1800000 btime 1800000", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        searchtest::freshState();
        const std::vector<std::string> lines = linesOf(
            session({{"position startpos moves e2e4 e7e5"}, {c.go}, {"ponderhit", c.pollsBefore}, {"stop", 4}}));
        ASSERT_GE(nodesAtRead.size(), 4u);
        EXPECT_GE(nodesAtRead[3], pollNode(c.pollsBefore));  // it pondered that far
        EXPECT_EQ(countLines(lines, "bestmove "), 1);
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
        if (c.movesAtOnce) {
            // At the very poll that read the ponderhit; the guard's stop is read after the end.
            EXPECT_LT(finalNodes(lines), static_cast<long long>(nodesAtRead[3] + 4096));
        } else {
            EXPECT_GT(finalNodes(lines), static_cast<long long>(nodesAtRead[3] + 2u * 4096)) << "the stop ended it";
        }
    }
}

// A level's move waits, as long as a full-strength search of that clock would about take, for
// the clock words alone: not for a depth or a node count, not after a stop; after a ponderhit it
// waits counted from "go". A move that does not wait comes in well under half the wait.
TEST_F(UciTest, ALevelTakesItsTime) {
    struct Case {
        const char* go;
        const char* after;  // a line for the search's answer; "" for none
        std::uint64_t holdMs;
        int waits;
    };
    // 10 s + 0.1 s holds the move (10000 / 32 + 100 - 10 - 5) / 2 = 198 ms, 60 s + 1 s
    // (60000 / 32 + 1000 - 10 - 5) / 2 = 1430 ms.
    const Case cases[] = {
        {"go wtime 10000 btime 10000 winc 100 binc 100", "", 198, 1},
        {"go ponder wtime 10000 btime 10000 winc 100 binc 100", "ponderhit", 198, 1},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000 depth 30", "", 1430, 0},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000 nodes 5000", "", 1430, 0},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000", "stop", 1430, 0},
    };
    support::SettingsGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go + std::string(" ") + c.after);
        searchtest::freshState();
        std::vector<ScriptLine> lines = {{"setoption name UCI_LimitStrength value true"},
                                         {"setoption name UCI_Elo value 1000"},
                                         {"position startpos moves d2d4 d7d5 c2c4"},
                                         {c.go}};
        if (c.after[0] != '\0') lines.push_back({c.after, 5});
        const std::uint64_t start = currentTimeMs();
        const std::vector<std::string> out = linesOf(session(lines));
        const std::uint64_t took = currentTimeMs() - start;
        EXPECT_EQ(countLines(out, "bestmove "), 1);
        if (c.waits) {
            EXPECT_GE(took, c.holdMs);
        } else {
            EXPECT_LT(took, c.holdMs / 2);
        }
    }
}

// Numbers of any size and words in any order: every search still ends and answers, and nothing
// reads or computes out of range (the sanitizer build checks the latter).
TEST_F(UciTest, HostileNumbersAndWords) {
    const char* const lines[] = {
        "go wtime 99999999999999999999 btime -99999999999999999999 winc -1 binc 99999999999 movestogo -5 depth 2",
        "go wtime -2147483648 btime 2147483647 movestogo 99999999999",
        "go movetime -1",
        "go movetime 99999999999999 depth 1",
        "go depth -2147483648",
        "go nodes 18446744073709551617",
        "go mate 99999999999 movetime 20",
        "go mate -3 depth 1",
        "go depth 1 depth 2 depth",
        "go ponder infinite stop",
        "go infinite infinite",
        "go searchmoves",
        "go searchmoves depth",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        searchtest::freshState();
        const std::vector<std::string> out = linesOf(session({{"position startpos moves e2e4"}, {line}, {"stop"}}));
        EXPECT_EQ(countLines(out, "bestmove "), 1);
        std::string move;
        std::string ponder;
        bestMove(out, move, ponder);
        support::playLine("", {"e2e4"});
        EXPECT_NE(support::moveByText(move), 0) << move;
    }
    const char* const others[] = {
        "setoption name value value",
        "setoption name",
        "setoption",
        "position fen 99999999/8/8/8/8/8/8/8 w - - 99999999999 99999999999",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999999999 99999999999 moves e1e2",
        "position startpos moves moves moves",
        "position fen moves e2e4",
    };
    for (const char* line : others) {
        SCOPED_TRACE(line);
        const std::string out = session({{line}, {"isready"}});
        EXPECT_EQ(out.substr(out.size() >= 8 ? out.size() - 8 : 0), "readyok\n");
    }
}

// A new game forgets what the tables and the ordering memory learnt, so that the same search
// repeats node for node.
TEST_F(UciTest, NewGameRepeatsTheSearch) {
    const std::string go = "go depth 6";
    const std::string position = "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const std::vector<std::string> lines =
        linesOf(session({{position}, {go}, {"ucinewgame"}, {position}, {go}, {position}, {go}}));
    std::vector<long long> nodes;
    for (const std::string& line : lines) {
        if (line.rfind("info depth 6 ", 0) == 0) nodes.push_back(field(line, "nodes"));
    }
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], nodes[1]);
    // Without a new game the tables remember the last search.
    EXPECT_LT(nodes[2], nodes[1]);
}

// The info lines of iterations: depth, rank (0 when the line names none), score, first move, and
// the nodes and time the line shows.
struct InfoLine {
    int depth;
    int rank;
    long long score;
    std::string first;
    std::string nodesAndTime;
};

std::vector<InfoLine> infoLines(const std::vector<std::string>& lines) {
    std::vector<InfoLine> found;
    const std::regex form(R"(info depth (\d+)( multipv (\d+))? score (cp|mate) (-?\d+) (nodes \d+ nps \d+ time \d+) pv )"
                          R"(([a-h][1-8][a-h][1-8][qrbn]?)( [a-h][1-8][a-h][1-8][qrbn]?)*)");
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.rfind("info depth ", 0) != 0) continue;
        EXPECT_TRUE(std::regex_match(line, m, form)) << line;
        if (m.empty()) continue;
        const long long score = m[4] == "mate" ? 100000 * (std::stoll(m[5]) > 0 ? 1 : -1) : std::stoll(m[5]);
        found.push_back({std::stoi(m[1]), m[3].matched ? std::stoi(m[3]) : 0, score, m[7], m[6]});
    }
    return found;
}

// The lines of a set as a front end keeps them, one per rank: a line of each rank from 1 to count,
// best first, each with a first move of its own and the set's nodes and time.
void expectWholeSet(const std::vector<InfoLine>& infos, std::size_t from, int count) {
    ASSERT_LE(from + static_cast<std::size_t>(count), infos.size());
    std::vector<std::string> firsts;
    for (int k = 0; k < count; ++k) {
        const InfoLine& info = infos[from + static_cast<std::size_t>(k)];
        EXPECT_EQ(info.rank, k + 1);
        EXPECT_EQ(std::count(firsts.begin(), firsts.end(), info.first), 0) << info.first;
        firsts.push_back(info.first);
        EXPECT_EQ(info.nodesAndTime, infos[from].nodesAndTime);
        if (k > 0 && info.depth == infos[from].depth) {
            EXPECT_LE(info.score, infos[from + static_cast<std::size_t>(k) - 1].score);
        }
    }
}

// With MultiPV N each iteration reports its N lines together, ranked 1 to N, best first, each with
// a first move of its own and all with the same depth, nodes and time; the answer is the first move
// of the best line.
TEST_F(UciTest, SeveralLinesEachIteration) {
    struct Case {
        const char* name;
        const char* position;
        int multiPv;
        int lines;  // per iteration: never more than the moves the position has
    };
    const Case cases[] = {
        {"three lines", "position startpos moves e2e4", 3, 3},
        {"two lines", "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 2, 2},
        {"more lines than moves", "position fen k7/8/8/8/8/8/8/K6r w - - 0 1", 5, 2},
        {"one move: still ranked", "position fen k7/8/8/8/8/8/1r6/K6r w - - 0 1", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = linesOf(
            session({{"setoption name MultiPV value " + std::to_string(c.multiPv)}, {c.position}, {"go depth 4"}}));
        const std::vector<InfoLine> infos = infoLines(lines);
        ASSERT_EQ(infos.size(), static_cast<std::size_t>(4 * c.lines));
        for (int depth = 1; depth <= 4; ++depth) {
            const std::size_t from = static_cast<std::size_t>((depth - 1) * c.lines);
            for (int k = 0; k < c.lines; ++k) EXPECT_EQ(infos[from + static_cast<std::size_t>(k)].depth, depth);
            expectWholeSet(infos, from, c.lines);
        }
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        EXPECT_EQ(move, infos[static_cast<std::size_t>(3 * c.lines)].first);
    }
}

// A search that ends inside an iteration sends the lines it found there with the earlier lines it
// did not reach, ranked after them, so that every rank stays filled and no move shows twice; the
// answer is the first move of that last set.
TEST_F(UciTest, ASetCutShortKeepsEveryRank) {
    // Budgets that end the search at different points of an iteration (today after the first line
    // of depth 5, after its second, and after the whole of depth 4).
    for (const char* nodes : {"go nodes 30000", "go nodes 40000", "go nodes 20000"}) {
        SCOPED_TRACE(nodes);
        const std::vector<std::string> lines = linesOf(
            session({{"setoption name MultiPV value 3"}, {"position startpos moves e2e4 e7e5"}, {nodes}}));
        const std::vector<InfoLine> infos = infoLines(lines);
        ASSERT_GE(infos.size(), 6u);
        ASSERT_EQ(infos.size() % 3, 0u);
        for (std::size_t from = 0; from < infos.size(); from += 3) expectWholeSet(infos, from, 3);
        const std::size_t last = infos.size() - 3;
        // The last set: the lines of its deepest iteration first, then those of the one before.
        for (std::size_t k = last + 1; k < infos.size(); ++k) {
            EXPECT_LE(infos[k].depth, infos[k - 1].depth);
            EXPECT_GE(infos[k].depth, infos[last].depth - 1);
        }
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        EXPECT_EQ(move, infos[last].first);
    }
}

// Games search one line whatever MultiPV says (a clock, or pondering); analysis searches
// (infinite, movetime, depth, nodes, mate) search as many as it asks for.
TEST_F(UciTest, GamesSearchOneLineAndAnalysisTheLinesAskedFor) {
    struct Case {
        std::vector<ScriptLine> go;
        int ranked;
    };
    const Case cases[] = {
        {{{"go wtime 3000 btime 3000 depth 3"}}, 0},
        {{{"go btime 100 depth 3"}}, 0},
        {{{"go ponder depth 3"}, {"stop"}}, 0},
        {{{"go ponder wtime 3000 btime 3000 depth 3"}, {"ponderhit"}}, 0},
        {{{"go depth 3"}}, 1},
        {{{"go nodes 3000"}}, 1},
        {{{"go movetime 20 depth 3"}}, 1},
        {{{"go mate 2"}}, 1},
        {{{"go infinite depth 3"}, {"stop"}}, 1},
        {{{"go infinite wtime 3000 btime 3000 depth 3"}, {"stop"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go[0].text);
        std::vector<ScriptLine> steps{{"setoption name MultiPV value 2"}, {"position startpos moves d2d4"}};
        steps.insert(steps.end(), c.go.begin(), c.go.end());
        const std::vector<InfoLine> infos = infoLines(linesOf(session(steps)));
        ASSERT_FALSE(infos.empty());
        for (const InfoLine& info : infos) EXPECT_EQ(info.rank > 0, c.ranked == 1) << info.depth;
    }
}

// MultiPV 1 is the search as it is without the option, node for node; MultiPV and the tables'
// size outlive a new game and a new position.
TEST_F(UciTest, OneLineIsTheUsualSearchAndTheOptionOutlivesANewGame) {
    const std::string position = "position startpos moves e2e4 c7c5";
    const auto depths = [](const std::string& out) {
        std::vector<std::string> kept;
        for (const std::string& line : linesOf(out)) {
            if (line.rfind("info depth ", 0) == 0) kept.push_back(line.substr(0, line.find(" nps ")) + line.substr(line.find(" pv ")));
        }
        return kept;
    };
    const std::vector<std::string> plain = depths(session({{position}, {"go depth 6"}}));
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(depths(session({{"setoption name MultiPV value 3"}, {position}, {"go depth 2"}, {"setoption name MultiPV value 1"},
                             {"ucinewgame"}, {position}, {"go depth 6"}}))
                  .back(),
              plain.back());
    const std::vector<InfoLine> kept = infoLines(linesOf(session({{"setoption name MultiPV value 2"},
                                                                  {"setoption name Hash value 256"},
                                                                  {"ucinewgame"},
                                                                  {"position startpos"},
                                                                  {"position startpos moves e2e4"},
                                                                  {"go depth 2"}})));
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.back().rank, 2);
    EXPECT_EQ(engine.tables.indexMask + 1, 2 * HashEntries);
}

// "searchmoves" searches only the legal moves it lists; words that name no legal move are left out
// and said so; a list that leaves no legal move searches nothing and answers "bestmove 0000", after
// "stop" when the search waits for it.
TEST_F(UciTest, SearchmovesSearchesOnlyTheListedMoves) {
    struct Case {
        std::vector<ScriptLine> go;
        std::vector<std::string> allowed;  // the moves every line may start with; empty: none searched
        std::string info;                  // the info string, "" for none
    };
    const Case cases[] = {
        {{{"go depth 3 searchmoves b1a3"}}, {"b1a3"}, ""},
        {{{"go searchmoves h2h3 b1a3 h2h3 depth 3"}}, {"b1a3", "h2h3"}, ""},
        {{{"go searchmoves b1a3 e7e5 e2e5 depth 2"}}, {"b1a3"},
         "info string searchmoves: left out what names no legal move here: e7e5 e2e5"},
        {{{"go searchmoves e7e5 depth 2"}}, {},
         "info string searchmoves: left out what names no legal move here: e7e5"},
        {{{"go infinite searchmoves e7e5"}, {"isready"}, {"stop"}}, {},
         "info string searchmoves: left out what names no legal move here: e7e5"},
        {{{"go nodes 5000 searchmoves a2a3"}}, {"a2a3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go[0].text);
        std::vector<ScriptLine> steps{{"setoption name MultiPV value 3"}, {"position startpos"}};
        steps.insert(steps.end(), c.go.begin(), c.go.end());
        const std::vector<std::string> lines = linesOf(session(steps));
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        const std::vector<InfoLine> infos = infoLines(lines);
        if (c.allowed.empty()) {
            EXPECT_TRUE(infos.empty());
            EXPECT_EQ(move, "0000");
            EXPECT_GE(firstLine(lines, "info string searchmoves leaves no legal move to search"), 0);
            EXPECT_EQ(countLines(lines, "info depth"), 0);
        } else {
            ASSERT_FALSE(infos.empty());
            for (const InfoLine& info : infos) EXPECT_EQ(std::count(c.allowed.begin(), c.allowed.end(), info.first), 1);
            EXPECT_EQ(std::count(c.allowed.begin(), c.allowed.end(), move), 1) << move;
            EXPECT_LE(infos.back().rank, static_cast<int>(c.allowed.size()));
        }
        if (c.info.empty()) {
            EXPECT_EQ(firstLine(lines, "info string searchmoves:"), -1);
        } else {
            EXPECT_EQ(firstLine(lines, c.info), firstLine(lines, "info string searchmoves:"));
            EXPECT_GE(firstLine(lines, c.info), 0);
        }
        // The answer to a search that waits comes only after "stop".
        if (c.go.size() > 1) {
            EXPECT_LT(firstLine(lines, "readyok"), firstLine(lines, "bestmove"));
        }
    }
}

// The book answers a game's search; with UCI_AnalyseMode on, and for every "go infinite", the
// position is searched instead.
TEST_F(UciTest, AnalysisSearchesInsteadOfAskingTheBook) {
    {
        std::ofstream book("kesbook.pgn", std::ios::binary);
        book << "[White \"Kestrove\"]\n1.e4 e5 2.Nf3 *\n";
    }
    struct Case {
        const char* option;  // a setoption line first, or ""
        std::vector<ScriptLine> go;
        int fromBook;
    };
    const Case cases[] = {
        {"", {{"go depth 2"}}, 1},
        {"", {{"go movetime 20"}}, 1},
        {"setoption name UCI_AnalyseMode value true", {{"go movetime 20"}}, 0},
        {"setoption name UCI_AnalyseMode value true", {{"go wtime 1000 btime 1000"}}, 0},
        {"setoption name UCI_AnalyseMode value false", {{"go depth 2"}}, 1},
        {"", {{"go infinite depth 2"}, {"stop"}}, 0},
        {"setoption name OwnBook value false", {{"go depth 2"}}, 0},
        // The book's games are standard chess: a Chess960 game from the same start does not ask it.
        {"setoption name UCI_Chess960 value true", {{"go depth 2"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " / " + c.go[0].text);
        std::vector<ScriptLine> steps{{c.option}, {"ucinewgame"}, {"position startpos"}};
        steps.insert(steps.end(), c.go.begin(), c.go.end());
        const std::vector<std::string> lines = linesOf(session(steps));
        EXPECT_EQ(firstLine(lines, "info string book move e2e4") >= 0, c.fromBook == 1);
        EXPECT_EQ(countLines(lines, "info depth ") > 0, c.fromBook == 0);
    }
}

// A position given as a FEN text without its moves, as Scid and ChessX send every position, asks
// the book when a book game reaches it; moves after it are followed as the book follows any game.
TEST_F(UciTest, TheBookAnswersAPositionGivenAsFen) {
    {
        std::ofstream book("kesbook.pgn", std::ios::binary);
        book << "[Black \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n";
    }
    struct Case {
        const char* position;
        const char* bookMove;  // null: searched
    };
    const char* const AfterE4 = "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const Case cases[] = {
        {AfterE4, "e7e5"},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5"},
        {"position fen r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", "a7a6"},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 g1f3", "b8c6"},
        {"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 b1c3", nullptr},
        {"position fen rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const std::vector<std::string> lines =
            linesOf(session({{"ucinewgame"}, {c.position}, {"go wtime 1000 btime 1000"}}));
        std::string move;
        std::string ponder;
        bestMove(lines, move, ponder);
        if (c.bookMove != nullptr) {
            EXPECT_GE(firstLine(lines, std::string("info string book move ") + c.bookMove), 0);
            EXPECT_EQ(move, c.bookMove);
        }
        EXPECT_EQ(countLines(lines, "info depth ") > 0, c.bookMove == nullptr);
    }
    // The next position of the game, again as a FEN text, finds the book again.
    const std::vector<std::string> lines = linesOf(session(
        {{"ucinewgame"}, {AfterE4}, {"go wtime 1000 btime 1000"},
         {"position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"}, {"go wtime 1000 btime 1000"}}));
    EXPECT_GE(firstLine(lines, "info string book move e7e5"), 0);
    EXPECT_GE(firstLine(lines, "info string book move b8c6"), 0);
}

// Clear Hash forgets what the tables and the ordering memory learnt, as a new game does: the same
// search repeats node for node.
TEST_F(UciTest, ClearHashRepeatsTheSearch) {
    const std::string position = "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const std::vector<std::string> lines = linesOf(session({{position}, {"go depth 6"}, {"setoption name Clear Hash"},
                                                             {position}, {"go depth 6"}, {position}, {"go depth 6"}}));
    std::vector<long long> nodes;
    for (const std::string& line : lines) {
        if (line.rfind("info depth 6 ", 0) == 0) nodes.push_back(field(line, "nodes"));
    }
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_LT(nodes[2], nodes[1]);
}

}  // namespace
