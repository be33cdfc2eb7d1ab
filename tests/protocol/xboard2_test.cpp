// SPDX-License-Identifier: GPL-3.0-or-later
// The second xboard dialect: its replies and settings one line at a time, and whole sessions read
// from a pipe in place of standard input, where the searches meet the lines that arrive while they
// run. The searches poll their input first at 65536 nodes, so with all input sent at once a
// session runs the same way every time.
#include "protocol/xboard2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/book.h"
#include "platform/platform.h"
#include "protocol/version.h"
#include "protocol/optiontable.h"
#include "protocol/xboard.h"
#include "protocol/xboard2_session.h"
#include "search/hashtable.h"
#include "search/score.h"
#include "tests/board/board_helpers.h"
#include "tests/protocol/protocol_helpers.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

const char* const Features = protocoltest::Protocol2Features;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::regex thinkingLine(R"( ?(\d+) +(-?\d+) +\d+ +\d+  (([a-h][1-8][a-h][1-8][qrbn]? )+))");

struct Thinking {
    int depth;
    int score;
    std::string line;
};

Thinking thinkingOf(const std::string& text) {
    std::smatch m;
    if (!std::regex_match(text, m, thinkingLine)) return Thinking{-1, 0, ""};
    return Thinking{std::stoi(m[1]), std::stoi(m[2]), m[3]};
}

// Each test runs in a directory of its own (so "new" finds the book a test writes, or none), in
// the second dialect, from a new game with the engine's start-up settings.
class Protocol2Test : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("kestrove-p2-" + std::to_string(seed()));
        fs::create_directories(dir);
        home = fs::current_path();
        fs::current_path(dir);
        const std::string features = support::captured([] { enterProtocol2(); }).out;
        EXPECT_EQ(features, Features);
        run("new");
    }
    void TearDown() override {
        xboard2 = Protocol2State{};
        setUpGame(StartPositionFen);
        fs::current_path(home);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // One line executed; what it printed on standard output (standard error must stay silent).
    static std::string run(const std::string& line) {
        char buffer[Protocol2LineSize];
        std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
        const support::Output printed = support::captured([&] { executeProtocol2(buffer); });
        EXPECT_EQ(printed.err, "") << line;
        return printed.out;
    }

    // A whole session: the input goes into a pipe that stands for standard input and is closed, and
    // the dialect's loop runs until "quit" or the end of the input. Returns standard output.
    static std::string session(const std::string& input) {
        const support::Output printed = protocoltest::withInput(input, [] { runProtocol2(); });
        EXPECT_EQ(printed.err, "");
        return printed.out;
    }

    static void writeBook(const std::string& content) {
        std::ofstream file("kesbook.pgn", std::ios::binary);
        file << content;
    }

    support::SettingsGuard guard;
    fs::path dir;
    fs::path home;
};

TEST_F(Protocol2Test, RepliesToSingleLines) {
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"protover 2", Features},
        {"protover 3", Features},
        {"protover 1", ""},
        {"xboard", ""},
        {"accepted ping", ""},
        {"rejected playother", ""},
        {"ping 12", "pong 12\n"},
        {"ping 3\r\n", "pong 3\n"},
        {"  ping 4  ", "pong 4\n"},
        {"foo bar", "Error (unknown command): foo bar\n"},
        {"leve 40 5 0", "Error (unknown command): leve 40 5 0\n"},
        {"pingx 1", "Error (unknown command): pingx 1\n"},
        {"edit", "Error (unknown command): edit\n"},
        {"e7e5", "Illegal move: e7e5\n"},
        {"O-O", "Illegal move: O-O\n"},
        {"usermove e2e5", "Illegal move: e2e5\n"},
        {"usermove", "Error (unknown command): usermove\n"},
        {"", ""},
        {"\n", ""},
        {"?", ""},
        {"draw", ""},
        {".", ""},
        {"exit", ""},
        {"random", ""},
        {"computer", ""},
        {"name Somebody Else", ""},
        {"rating 2100 1900", ""},
        {"ics -", ""},
        {"cores 1", ""},
        {"memory 128", ""},
        {"egtpath syzygy /tmp", ""},
        {"otim 500", ""},
        {"result 1-0 {White mates}", ""},
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
    char quit[] = "quit\n";
    EXPECT_EQ(executeProtocol2(quit), LoopQuit);
}

TEST_F(Protocol2Test, MovesArePlayedAndGameEndsAnnounced) {
    EXPECT_EQ(run("force"), "");
    EXPECT_EQ(run("usermove f2f3"), "");
    EXPECT_EQ(run("e5"), "");
    EXPECT_EQ(run("g4"), "");
    EXPECT_EQ(run("Qh4"), "0-1 {Black mates}\n");
    EXPECT_EQ(xboard2.gameEnded, 1);
    EXPECT_EQ(run("undo"), "");
    EXPECT_EQ(xboard2.gameEnded, 0);
    EXPECT_EQ(run("d8h4"), "0-1 {Black mates}\n");
}

TEST_F(Protocol2Test, SettingsAreParsed) {
    struct Case {
        const char* line;
        int* setting;
        int before;
        int after;
    };
    const Case cases[] = {
        {"level 40 5 0", &settings.movesPerControl, 0, 40},
        {"level 40 5 0", &settings.incrementMs, 7000, 0},
        {"level 0 2 12", &settings.incrementMs, 0, 12000},
        {"level 0 0:20 0.2", &settings.incrementMs, 0, 200},
        {"level 40 0:30 0", &settings.movesPerControl, 0, 40},
        {"level 40 0:30 0", &settings.incrementMs, 500, 0},
        {"level 0 1 1.25", &settings.incrementMs, 0, 1250},
        {"level 0 1 .5", &settings.incrementMs, 0, 500},
        {"level 0 1 0.12345", &settings.incrementMs, 0, 123},
        {"level 40 25+5 0", &settings.incrementMs, 300, 0},
        {"level 0 5", &settings.incrementMs, 300, 300},
        {"level 0 5 x", &settings.incrementMs, 300, 300},
        {"level", &settings.movesPerControl, 9, 9},
        {"level 0 1 99999999999", &settings.incrementMs, 0, MaxIncrementMs},
        {"level 0 1 -99999999999.5", &settings.incrementMs, 0, -MaxIncrementMs},
        {"level 99999999999999999999 1 0", &settings.movesPerControl, 0, MaxMovesPerControl},
        {"level 0 1 1", &settings.moveTimeMs, 5000, 0},
        {"st 30", &settings.moveTimeMs, 0, 30000},
        {"st 0.5", &settings.moveTimeMs, 0, 500},
        {"st 120000", &settings.moveTimeMs, 0, 120000000},
        {"st 9999999999999", &settings.moveTimeMs, 0, MaxMoveTimeMs},
        {"st -3", &settings.moveTimeMs, 1000, 0},
        {"st", &settings.moveTimeMs, 1000, 1000},
        {"sd 6", &settings.maxDepth, 32, 6},
        {"sd", &settings.maxDepth, 32, 32},
        {"sd 4294967302", &settings.maxDepth, 32, MaxDepthSetting},
        {"new", &settings.maxDepth, 6, 32},
        {"time 4500", &settings.timeLeft, 30000, 4500},
        {"time 99999999999", &settings.timeLeft, 30000, MaxClockCs},
        {"time -2147483649", &settings.timeLeft, 30000, -MaxClockCs},
        {"otim 4500", &settings.timeLeft, 30000, 30000},
        {"hard", &settings.ponderEnabled, 0, 1},
        {"easy", &settings.ponderEnabled, 1, 0},
        {"nopost", &settings.postEnabled, 1, 0},
        {"post", &settings.postEnabled, 0, 1},
        {"force", &settings.engineSide, Black, -1},
        {"go", &settings.engineSide, -1, White},
        {"playother", &settings.engineSide, -1, Black},
        {"white", &settings.engineSide, White, Black},
        {"black", &settings.engineSide, Black, White},
        {"result 1/2-1/2 {Draw}", &settings.engineSide, White, -1},
        {"analyze", &settings.engineSide, Black, -1},
        {"analyze", &xboard2.analysing, 0, 1},
        {"exit", &xboard2.analysing, 1, 0},
        {"go", &xboard2.analysing, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        *c.setting = c.before;
        EXPECT_EQ(run(c.line), "");
        EXPECT_EQ(*c.setting, c.after);
    }
}

// "undo" takes back one move and "remove" two; neither goes past the start of the game or a
// set-up position, and "remove" takes back nothing when two moves are not there.
TEST_F(Protocol2Test, TakeBacksInBothDialects) {
    struct Case {
        const char* fen;  // "" for a new game
        const char* moves;
        const char* command;
        int pliesLeft;
    };
    const Case cases[] = {
        {"", "e2e4 e7e5 g1f3", "undo", 2},
        {"", "e2e4 e7e5 g1f3", "remove", 1},
        {"", "e2e4", "remove", 1},
        {"", "e2e4", "undo", 0},
        {"", "", "undo", 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4 e8d7", "remove", 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", "undo", 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "", "undo", 0},
    };
    for (int dialect = 1; dialect <= 2; ++dialect) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(dialect == 1 ? "classic: " : "protocol 2: ") + c.fen + " " + c.moves + " " + c.command);
            support::setUp(c.fen);
            std::vector<std::uint64_t> keys{searchKey(gameBoard)};
            std::istringstream words(c.moves);
            for (std::string m; words >> m;) {
                playGameMove(support::moveByText(m));
                keys.push_back(searchKey(gameBoard));
            }
            std::string out;
            if (dialect == 1) {
                char line[32];
                std::snprintf(line, sizeof line, "%s\n", c.command);
                out = support::captured([&] { executeCommand(line); }).out;
            } else {
                out = run(c.command);
            }
            EXPECT_EQ(out, "");
            EXPECT_EQ(game.length, c.pliesLeft);
            EXPECT_EQ(searchKey(gameBoard), keys[c.pliesLeft]);
        }
    }
}

// After a take-back the engine plays on from the earlier position: it answers the new move with
// a move that is legal there.
TEST_F(Protocol2Test, TakeBackThenPlayOn) {
    const std::string out = session("sd 3\ne2e4\nremove\nd2d4\nquit\n");
    const std::vector<std::string> lines = linesOf(out);
    std::vector<std::string> moves;
    for (const std::string& l : lines) {
        if (l.rfind("move ", 0) == 0) moves.push_back(l.substr(5));
    }
    ASSERT_EQ(moves.size(), 2u) << out;
    // The second reply is legal after 1. d4 alone.
    support::setUp("");
    playGameMove(support::moveByText("d2d4"));
    EXPECT_NE(support::moveByText(moves[1]), 0) << moves[1];
}

TEST_F(Protocol2Test, MateScoresCountMoves) {
    struct Case {
        int score;
        int shown;
    };
    const Case cases[] = {
        {0, 0},
        {-250, -250},
        {MateScore - MaxMatePly - 1, MateScore - MaxMatePly - 1},
        {matingAt(0), 100001},   // mate with the next move
        {matingAt(2), 100002},   // mate in two moves: three plies
        {matingAt(4), 100003},
        {matedAt(2), -100001},   // mated after the opponent's next move
        {matedAt(4), -100002},
        {-matingAt(0), -100001},  // a ponder search's mate, seen from the engine's side
    };
    for (const Case& c : cases) EXPECT_EQ(protocol2Score(c.score), c.shown) << c.score;

    // Mate in two for White (1. Kb6 Kb8 2. Rh8), from the engine's own search.
    const std::string out = session("setboard k7/8/2K5/8/8/8/8/7R w - - 0 1\nsd 5\ngo\nquit\n");
    std::vector<int> scores;
    for (const std::string& l : linesOf(out)) {
        const Thinking t = thinkingOf(l);
        if (t.depth > 0) scores.push_back(t.score);
    }
    ASSERT_FALSE(scores.empty()) << out;
    EXPECT_EQ(scores.back(), 100002) << out;
    // The statistics line after the move gives the same score, right after the move line.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nmove c6b6\nkibitz W: 100002 Nodes: \d+ QNodes: \d+ Evals: \d+ cs: \d+ knps: \d+\n)")))
        << out;
}

// A mate proved while pondering or analysing ends the search: the line is not printed again for
// every further depth, and the engine waits for the next line (the session's input is all there,
// but these searches are too small to look at it).
TEST_F(Protocol2Test, AProvedMateEndsPonderingAndAnalysis) {
    struct Case {
        const char* name;
        const char* input;
        std::vector<int> depths;  // of the thinking lines after the engine's move, or of the analysis
        int score;                // of the last of them
    };
    const Case cases[] = {
        // The engine mates in two; on 1. Kb6 the opponent is mated after its only move.
        {"pondering on the engine's mate", "force\nsetboard k7/8/2K5/8/8/8/8/7R w - - 0 1\nhard\ngo\nquit\n", {1, 2}, 100001},
        {"analysing a side that is mated", "force\nsetboard k7/8/1K6/8/8/8/8/7R b - - 1 1\nanalyze\nexit\nquit\n", {1, 2}, -100001},
        {"analysing a side that mates", "force\nsetboard k7/8/2K5/8/8/8/8/7R w - - 0 1\nanalyze\nexit\nquit\n", {1, 2, 3}, 100002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("new");
        const std::string out = session(c.input);
        const std::vector<std::string> lines = linesOf(out);
        std::size_t from = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("move ", 0) == 0) from = i + 1;
        }
        std::vector<int> depths;
        int score = 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            const Thinking t = thinkingOf(lines[i]);
            if (t.depth < 1) continue;
            depths.push_back(t.depth);
            score = t.score;
        }
        EXPECT_EQ(depths, c.depths) << out;
        EXPECT_EQ(score, c.score) << out;
    }
}

// "ping" is answered once all the lines before it are done: after the engine's move when it came
// while the engine was to move, at once while it ponders.
TEST_F(Protocol2Test, PongComesAfterEverythingBeforeIt) {
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> order;  // lines in the order they must come (prefixes)
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"after the engine's move", "sd 3\ne2e4\nping 1\nquit\n", {"move ", "pong 1"}, {}},
        {"while the engine thinks; ? moves at once", "sd 40\nlevel 0 60 0\ntime 100000\ne2e4\nping 1\n?\nping 2\nquit\n",
         {"move ", "pong 1", "pong 2"}, {}},
        {"force ends the engine's search without a move", "sd 40\ntime 100000\ne2e4\nforce\nping 5\nquit\n", {"pong 5"},
         {"move "}},
        {"after new is done", "force\ne2e4\nnew\nping 9\nquit\n", {"pong 9"}, {"move "}},
        // "?" ends the engine's search and is the last line it reads; the ponder search after the
        // move reads the rest.
        {"while pondering: at once", "sd 30\ntime 100000\nhard\ne2e4\n?\nping 3\nquit\n", {"move ", " 1 ", "pong 3"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("new");
        settings.ponderEnabled = 0;
        settings.timeLeft = 30000;
        const std::string out = session(c.input);
        const std::vector<std::string> lines = linesOf(out);
        std::size_t at = 0;
        for (const std::string& expected : c.order) {
            while (at < lines.size() && lines[at].rfind(expected, 0) != 0) ++at;
            EXPECT_LT(at, lines.size()) << "no \"" << expected << "\" in its place:\n" << out;
            ++at;
        }
        for (const std::string& unwanted : c.absent) {
            for (const std::string& l : lines) EXPECT_NE(l.rfind(unwanted, 0), 0u) << out;
        }
    }
}

// Pondering thinking lines show the engine's side's score: the opposite of the score of the
// opponent, whose move the ponder search looks for.
TEST_F(Protocol2Test, PonderLinesScoreForTheEngine) {
    const char* const fen = "4k3/8/8/8/8/8/3QQ3/4K3 b - - 0 1";  // Black, the engine, is far behind
    const std::string out = session(std::string("setboard ") + fen + "\nsd 4\nhard\ngo\n?\nquit\n");
    const std::vector<std::string> lines = linesOf(out);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("move ", 0) != 0) ++at;
    ASSERT_LT(at, lines.size()) << out;
    int own = 0;
    int pondered = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Thinking t = thinkingOf(lines[i]);
        if (t.depth < 1) continue;
        EXPECT_LT(t.score, -500) << lines[i];
        (i < at ? own : pondered) += 1;
    }
    EXPECT_GT(own, 0) << out;
    EXPECT_GT(pondered, 0) << out;
}

// Analysis: thinking lines for the position, a status line on "." for the iteration in progress, a
// new search for each new position, nothing after "exit", and never a move.
TEST_F(Protocol2Test, AnalysisFollowsThePosition) {
    const std::string out = session("post\nanalyze\n.\ne2e4\n.\nundo\nexit\nping 1\nquit\n");
    const std::vector<std::string> lines = linesOf(out);
    int part = 0;  // 0 the start position, 1 after 1. e4, 2 after the undo
    int lastDepth[3] = {0, 0, 0};
    int stats = 0;
    bool ponged = false;
    for (const std::string& l : lines) {
        EXPECT_NE(l.rfind("move ", 0), 0u) << "a move in analysis mode";
        if (l.rfind("pong 1", 0) == 0) {
            ponged = true;
            continue;
        }
        EXPECT_FALSE(ponged) << "output after exit: " << l;
        std::smatch m;
        if (std::regex_match(l, m, std::regex(R"(stat01: (\d+) (\d+) (\d+) (\d+) (\d+) ([a-h][1-8][a-h][1-8]))"))) {
            ++stats;
            EXPECT_EQ(std::stoi(m[5]), 20) << l;  // both positions have twenty moves
            EXPECT_LT(std::stoi(m[4]), 20) << l;
            EXPECT_EQ(std::stoi(m[3]), lastDepth[part] + 1) << "the iteration in progress: " << l;
            continue;
        }
        const Thinking t = thinkingOf(l);
        ASSERT_GT(t.depth, 0) << l;
        if (t.depth <= lastDepth[part]) ++part;  // a new search starts at depth 1
        ASSERT_LT(part, 3) << out;
        EXPECT_EQ(t.depth, lastDepth[part] + 1) << l;
        lastDepth[part] = t.depth;
        // Each line starts with a move of the side to move in its position.
        const char first = t.line[1];
        EXPECT_EQ(part == 1 ? first >= '5' : first <= '4', true) << l;
    }
    EXPECT_EQ(part, 2) << out;
    EXPECT_EQ(stats, 2) << out;
    EXPECT_TRUE(ponged) << out;
}

// "." in analysis once the game is over: a status of a position with no move to search, whatever
// was searched before; a finished search's own status only for the position it searched.
TEST_F(Protocol2Test, StatusOfAFinishedPosition) {
    const std::regex searched(R"(stat01: \d+ \d+ 1 0 27\n)");  // the mate in one found at depth 1
    session("force\nsetboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1\nanalyze\nexit\nquit\n");
    run("analyze");
    EXPECT_TRUE(std::regex_match(run("."), searched));
    EXPECT_EQ(run("d1d8"), "1-0 {White mates}\n");
    EXPECT_EQ(run("."), "stat01: 0 0 0 0 0\n");
    EXPECT_EQ(run("undo"), "");
    EXPECT_TRUE(std::regex_match(run("."), searched));
    // A position not searched yet has all its moves left.
    EXPECT_EQ(run("g2g3"), "");
    EXPECT_EQ(run("."), "stat01: 0 0 0 8 8\n");
    // Reached by a set-up, and analysed.
    run("exit");
    const std::string out = session("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\nanalyze\n.\nexit\nquit\n");
    EXPECT_EQ(out, "stat01: 0 0 0 0 0\n");
}

// Lines that leave the analysed position as it was ("force", "analyze" again) are answered without
// starting the analysis again: one search, deepening from depth 1, until "exit".
TEST_F(Protocol2Test, AnUnchangedPositionKeepsItsAnalysis) {
    const std::string out = session("post\nanalyze\nforce\n.\nanalyze\n.\nexit\nping 1\nquit\n");
    std::vector<int> depths;
    std::vector<int> statusDepths;
    for (const std::string& l : linesOf(out)) {
        std::smatch m;
        if (std::regex_match(l, m, std::regex(R"(stat01: \d+ \d+ (\d+) \d+ 20( [a-h][1-8][a-h][1-8])?)"))) {
            statusDepths.push_back(std::stoi(m[1]));
        }
        const Thinking t = thinkingOf(l);
        if (t.depth > 0) depths.push_back(t.depth);
    }
    ASSERT_GE(depths.size(), 6u) << out;
    for (std::size_t i = 0; i < depths.size(); ++i) EXPECT_EQ(depths[i], static_cast<int>(i) + 1) << out;
    ASSERT_EQ(statusDepths.size(), 2u) << out;
    EXPECT_LE(statusDepths[0], statusDepths[1]) << out;
    EXPECT_GT(statusDepths[0], 1) << out;
    EXPECT_NE(out.find("pong 1"), std::string::npos) << out;
    EXPECT_EQ(settings.engineSide, -1);
    EXPECT_EQ(xboard2.analysing, 0);
}

// A hint comes from the reply the engine expects, from the book, or from a short search; "bk"
// lists the book's moves for the position.
TEST_F(Protocol2Test, HintsAndBookMoves) {
    writeBook("[White \"Kestrove\"]\n1.e4 e5 2.Nf3 *\n[White \"Kestrove\"]\n1.e4 c5 *\n[Black \"Kestrove\"]\n1.d4 d5 *\n");
    run("new");
    EXPECT_EQ(run("bk"), " e2e4 2 games\n d2d4 1 game\n\n");
    EXPECT_EQ(run("hint"), "Hint: e2e4\n");
    run("force");
    run("e2e4");
    EXPECT_EQ(run("bk"), " e7e5 1 game\n c7c5 1 game\n\n");
    run("d7d6");
    EXPECT_EQ(run("bk"), " no book move\n\n");
    // Out of the book: a short search suggests a legal move.
    std::smatch m;
    const std::string searched = run("hint");
    ASSERT_TRUE(std::regex_match(searched, m, std::regex("Hint: ([a-h][1-8][a-h][1-8])\n"))) << searched;
    EXPECT_NE(support::moveByText(m[1]), 0);
    // After the engine's move, the reply its line expected.
    const std::string out = session("sd 4\ngo\nhint\nquit\n");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(out, line, std::regex(R"(\n 4 +-?\d+ +\d+ +\d+  [a-h1-8]{4} ([a-h1-8]{4}) )"))) << out;
    EXPECT_NE(out.find("Hint: " + line[1].str()), std::string::npos) << out;
    // No legal move, no hint.
    run("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(run("hint"), "");
    EXPECT_EQ(run("bk"), " no book move\n\n");
}

// Moves are read exactly: a text that is not one whole move, fits two moves or castles a king that
// is not on its square is refused as an illegal move, and the position stays as it was.
TEST_F(Protocol2Test, MovesAreReadExactly) {
    struct Case {
        const char* fen;
        const char* line;
        const char* out;
    };
    const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const Case cases[] = {
        {StartPositionFen, "e2e4e5", "Illegal move: e2e4e5\n"},
        {afterE4, "e7e5x", "Illegal move: e7e5x\n"},
        {StartPositionFen, "usermove d2d4 junk", "Illegal move: d2d4 junk\n"},
        {StartPositionFen, "d2d4 junk", "Illegal move: d2d4 junk\n"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "Illegal move: Nd2\n"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "xd5", "Illegal move: xd5\n"},
        {"4k3/8/8/8/4p3/3P4/8/4K3 w - - 0 1", "xe4", "Illegal move: xe4\n"},
        {"4k3/8/8/8/8/8/8/R2K4 w - - 0 1", "O-O-O", "Illegal move: O-O-O\n"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "Illegal move: a7a8\n"},
        // Played.
        {"4k3/8/8/8/4p3/3P4/8/4K3 w - - 0 1", "dxe4", ""},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", ""},
        {"r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1", "O-O-O", ""},
        {StartPositionFen, "usermove d2d4", ""},
    };
    run("force");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.line);
        support::setUp(c.fen);
        const std::uint64_t key = searchKey(gameBoard);
        EXPECT_EQ(run(c.line), c.out);
        EXPECT_EQ(searchKey(gameBoard) == key, c.out[0] != '\0');
    }
}

// "variant fischerandom" plays Chess960 until the next "new": its set-ups, castling read as O-O,
// O-O-O or the king taking its own rook, and written as O-O or O-O-O.
TEST_F(Protocol2Test, FischerandomUntilTheNextNew) {
    const char* const Cramped = "1rk5/8/8/8/8/8/8/1RK5 w Qq - 0 1";
    const std::string refused = std::string("tellusererror Illegal position: ") + Cramped + "\n";
    EXPECT_EQ(run(std::string("setboard ") + Cramped), refused);
    EXPECT_EQ(run("variant crazyhouse"), "Error (variant not supported): variant crazyhouse\n");
    EXPECT_EQ(run("variant fischerandom"), "");
    run("force");
    EXPECT_EQ(run(std::string("setboard ") + Cramped), "");
    struct Case {
        const char* line;
        const char* out;
        const char* kings;  // the kings' squares afterwards
        const char* rooks;
    };
    const Case cases[] = {
        {"O-O", "Illegal move: O-O\n", "c1 c8", "b1 b8"},
        {"c1c1", "Illegal move: c1c1\n", "c1 c8", "b1 b8"},
        {"O-O-O", "", "c1 c8", "d1 b8"},
        {"c8b8", "", "c1 c8", "d1 d8"},
        {"undo", "", "c1 c8", "d1 b8"},
        {"O-O-O+", "", "c1 c8", "d1 d8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.out);
        EXPECT_EQ(squareBit[gameBoard.kingSquare[White]] | squareBit[gameBoard.kingSquare[Black]],
                  boardtest::squaresOf(c.kings));
        EXPECT_EQ(gameBoard.kindBoards[Rook], boardtest::squaresOf(c.rooks));
    }
    // The engine's castling, here a mate, in its line and as its move.
    const std::string out = session("setboard 2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1\nsd 2\ngo\n");
    EXPECT_NE(out.find(" O-O-O \n"), std::string::npos) << out;
    EXPECT_NE(out.find("move O-O-O\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1-0 {White mates}"), std::string::npos) << out;
    run("new");
    EXPECT_EQ(run(std::string("setboard ") + Cramped), refused);
    run("variant fischerandom");
    run("variant normal");
    EXPECT_EQ(run(std::string("setboard ") + Cramped), refused);
}

// A set-up that follows from the game by a move or two continues the game, and a take-back goes
// back through those moves; any other set-up starts afresh.
TEST_F(Protocol2Test, SetUpsThatContinueTheGame) {
    run("force");
    run("e2e4");
    const std::uint64_t afterE4 = searchKey(gameBoard);
    EXPECT_EQ(run("setboard rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"), "");
    EXPECT_EQ(game.length, 2);
    EXPECT_EQ(run("setboard rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3"), "");
    EXPECT_EQ(game.length, 4);
    EXPECT_EQ(game.fromStart, 1);
    run("undo");
    run("undo");
    run("undo");
    EXPECT_EQ(searchKey(gameBoard), afterE4);
    EXPECT_EQ(run("setboard 6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1"), "");
    EXPECT_EQ(game.length, 0);
    EXPECT_EQ(run("setboard 3Q2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1"), "1-0 {White mates}\n");
    EXPECT_EQ(game.length, 1);
}

// A text that is no FEN position is refused like a position the engine cannot play: the same
// check as UCI's, of every field.
TEST_F(Protocol2Test, SetboardRefusesWhatIsNoFenPosition) {
    const char* const refused[] = {
        "4k3/8/8/8/8/8/4K3 w - - 0 1",        // seven ranks
        "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",    // nine ranks
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",      // nine squares in a rank
        "4k3/8/8/8/8/8/8/4K w - - 0 1",
        "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 W - - 0 1",
        "4k3/8/8/8/8/8/8/4K3",                // no side to move
        "4k3/8/8/8/8/8/8/4K2R w KQx - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w KK - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e4 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - -1 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 x",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 more",
    };
    run("force");
    for (const char* fen : refused) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(run(std::string("setboard ") + fen), std::string("tellusererror Illegal position: ") + fen + "\n");
        EXPECT_EQ(game.positionPlayable, 0);
        EXPECT_EQ(run("Ke2"), "Illegal move: Ke2\n");
    }
    // Nothing to think about or analyse: the commands that would search say so.
    EXPECT_EQ(session("go\nping 1\nquit\n"), "Error (illegal position): go\npong 1\n");
    EXPECT_EQ(session("analyze\n.\nexit\nping 2\nquit\n"), "Error (illegal position): analyze\nstat01: 0 0 0 0 0\npong 2\n");
    run("force");
    const char* const accepted[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "4k3/8/8/8/8/8/8/4K3 b -",
        "4k3/8/8/8/8/8/8/4K3 w",
    };
    for (const char* fen : accepted) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(run(std::string("setboard ") + fen), "");
        EXPECT_EQ(game.positionPlayable, 1);
    }
}

// A set-up the engine cannot play is refused in a form front ends show or pass over (the text
// holds the position); moves are then illegal, and "go" is answered with an error, until the next
// set-up or new game.
TEST_F(Protocol2Test, UnplayableSetUp) {
    EXPECT_EQ(run("setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1"),
              "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K2r b - - 0 1\n");
    EXPECT_EQ(run("Kf7"), "Illegal move: Kf7\n");
    EXPECT_EQ(session("go\nping 1\nquit\n"), "Error (illegal position): go\npong 1\n");
    EXPECT_EQ(run("setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1"), "");
    const std::string out = session("sd 1\ngo\nquit\n");
    EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)move e8[a-h][78]\n"))) << out;
}

// "option NAME=VALUE" sets the options of the feature lines, "memory" the tables' size (Hash) and
// "cores" the threads (Threads), through the same checks as UCI's; a value the engine cannot take
// is told to the user, and the option keeps its value.
TEST_F(Protocol2Test, OptionsMemoryAndCores) {
    struct Case {
        const char* line;
        const char* out;
        int* setting;  // a setting the line changes or keeps, and its value afterwards
        int after;
    };
    int& lines = optionSettings.multiPv;
    const Case cases[] = {
        {"option MultiPV=3", "", &lines, 3},
        {"option multipv = 2 ", "", &lines, 2},
        {"option MultiPV=0", "tellusererror MultiPV takes a number from 1 to 64, not \"0\"\n", &lines, 2},
        {"option MultiPV=many", "tellusererror MultiPV takes a number from 1 to 64, not \"many\"\n", &lines, 2},
        {"option MultiPV", "tellusererror MultiPV takes a number from 1 to 64, not \"\"\n", &lines, 2},
        {"option OwnBook=0", "", &optionSettings.ownBook, 0},
        {"option OwnBook=2", "tellusererror OwnBook takes 1 or 0, not \"2\"\n", &optionSettings.ownBook, 0},
        {"option OwnBook=1", "", &optionSettings.ownBook, 1},
        {"option Clear Hash", "", nullptr, 0},
        {"option Hash=64", "tellusererror no option is called \"Hash\"\n", nullptr, 0},
        {"option Foo=1", "tellusererror no option is called \"Foo\"\n", nullptr, 0},
        {"option", "tellusererror no option is called \"\"\n", nullptr, 0},
        {"cores 4", "", &settings.searchThreads, 4},
        {"cores 0", "tellusererror cores takes a number from 1 to 256, not \"0\"\n", &settings.searchThreads, 4},
        {"cores 300", "tellusererror cores takes a number from 1 to 256, not \"300\"\n", &settings.searchThreads, 4},
        {"cores 1", "", &settings.searchThreads, 1},
        {"memory 0", "tellusererror memory takes a number of megabytes from 1 to " KESTROVE_TEST_HASH_MAX ", not \"0\"\n", nullptr, 0},
        {"memory lots", "tellusererror memory takes a number of megabytes from 1 to " KESTROVE_TEST_HASH_MAX ", not \"lots\"\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.out);
        if (c.setting != nullptr) {
            EXPECT_EQ(*c.setting, c.after);
        }
    }
    EXPECT_EQ(run("memory 256"), "");
    EXPECT_EQ(engine.tables.indexMask + 1, 2 * HashEntries);
    // What a size gives is told once: xboard sends "memory" before every game.
    EXPECT_EQ(run("memory 68"), "# Hash 68 asked: two tables of 4194304 entries, 64 MB, in use\n");
    EXPECT_EQ(run("new"), "");
    EXPECT_EQ(run("memory 68"), "");
    EXPECT_EQ(run("memory 256"), "");
    EXPECT_EQ(run("memory 100000000"), "tellusererror memory takes a number of megabytes from 1 to " KESTROVE_TEST_HASH_MAX ", not \"100000000\"\n");
    EXPECT_EQ(engine.tables.indexMask + 1, 2 * HashEntries);
    // Options outlive a new game; the feature lines of a new session show the defaults.
    run("option MultiPV=4");
    run("new");
    EXPECT_EQ(optionSettings.multiPv, 4);
    EXPECT_EQ(support::captured([] { enterProtocol2(); }).out, Features);
    EXPECT_EQ(optionSettings.multiPv, 1);
    setHashSize(DefaultHashMegabytes);
}

// "exclude" and "include" take root moves out of the analysis and bring them back; a move that is
// no legal move there is an error, and so is taking out the last move. A new position (a move, a
// take-back, a set-up, a new game) brings every move back.
TEST_F(Protocol2Test, ExcludeAndInclude) {
    struct Case {
        const char* line;
        const char* out;
        int excluded;  // afterwards
    };
    const Case cases[] = {
        {"exclude e2e4", "", 1},
        {"exclude e2e4", "", 1},
        {"exclude Nf3", "", 2},
        {"include e2e4", "", 1},
        {"include e2e4", "", 1},
        {"exclude e2e5", "Error (no such move here): exclude e2e5\n", 1},
        {"include", "Error (no such move here): include\n", 1},
        {"exclude all", "Error (every move excluded): exclude all\n", 20},
        {"include d2d4", "", 19},
        {"include all", "", 0},
        {"exclude all", "Error (every move excluded): exclude all\n", 20},
        {"include all", "", 0},
        // A new position brings every move back.
        {"exclude d2d4", "", 1},
        {"e2e4", "", 0},
        {"exclude e7e5", "", 1},
        {"undo", "", 0},
        {"exclude e2e4", "", 1},
        {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", 0},
        {"exclude g1f3", "", 1},
        {"new", "", 0},
        {"exclude g1f3", "", 1},
        {"exit", "", 1},
        {"force", "", 1},
    };
    run("force");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.out);
        EXPECT_EQ(xboard2.excludedCount, c.excluded);
    }
    // A position with no legal move has nothing to exclude.
    run("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(run("exclude all"), "");
    EXPECT_EQ(run("exclude h8g8"), "Error (no such move here): exclude h8g8\n");
}

// The thinking lines of out by depth, in the order they came.
std::vector<std::vector<Thinking>> linesByDepth(const std::string& out) {
    std::vector<std::vector<Thinking>> depths;
    for (const std::string& l : linesOf(out)) {
        const Thinking t = thinkingOf(l);
        if (t.depth < 1) continue;
        if (t.depth > static_cast<int>(depths.size())) depths.resize(static_cast<std::size_t>(t.depth));
        depths[static_cast<std::size_t>(t.depth - 1)].push_back(t);
    }
    return depths;
}

// Analysis shows MultiPV lines at each depth, together and the best first, each with a first move
// of its own, of the moves "exclude" leaves it; with none left it searches nothing.
TEST_F(Protocol2Test, AnalysisShowsSeveralLinesOfTheMovesLeft) {
    struct Case {
        const char* name;
        const char* input;
        int lines;                         // per depth
        std::vector<std::string> allowed;  // first moves the lines may have; empty: any but excluded
        std::string excluded;
    };
    const Case cases[] = {
        {"three lines", "option MultiPV=3\nanalyze\n.\nexit\nquit\n", 3, {}, ""},
        {"three lines, e2e4 and d2d4 left out", "option MultiPV=3\nexclude e2e4\nexclude d2d4\nanalyze\nexit\nquit\n", 3,
         {}, "e2e4 d2d4"},
        {"all but two left out", "option MultiPV=3\nexclude all\ninclude g1f3\ninclude b1c3\nanalyze\nexit\nquit\n", 2,
         {"g1f3", "b1c3"}, ""},
        {"one line of one move", "exclude all\ninclude a2a3\nanalyze\nexit\nquit\n", 1, {"a2a3"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("new");
        run("force");
        const std::string out = session(c.input);
        const std::vector<std::vector<Thinking>> depths = linesByDepth(out);
        ASSERT_GE(depths.size(), 3u) << out;
        // A depth's lines come together, none of another depth between them, best first.
        Thinking last{0, 0, ""};
        for (const std::string& l : linesOf(out)) {
            const Thinking t = thinkingOf(l);
            if (t.depth < 1) continue;
            EXPECT_GE(t.depth, last.depth) << out;
            if (t.depth == last.depth) {
                EXPECT_LE(t.score, last.score) << out;
            }
            last = t;
        }
        for (std::size_t d = 0; d < depths.size(); ++d) {
            const std::vector<Thinking>& depth = depths[d];
            // The depth that "exit" interrupts may show only the lines it finished.
            if (d + 1 == depths.size()) {
                ASSERT_GE(depth.size(), 1u) << out;
                ASSERT_LE(depth.size(), static_cast<std::size_t>(c.lines)) << out;
            } else {
                ASSERT_EQ(depth.size(), static_cast<std::size_t>(c.lines)) << out;
            }
            std::vector<std::string> firsts;
            for (std::size_t k = 0; k < depth.size(); ++k) {
                const std::string first = depth[k].line.substr(0, 4);
                EXPECT_EQ(std::count(firsts.begin(), firsts.end(), first), 0) << out;
                firsts.push_back(first);
                if (!c.allowed.empty()) {
                    EXPECT_EQ(std::count(c.allowed.begin(), c.allowed.end(), first), 1) << out;
                }
                if (!c.excluded.empty()) {
                    EXPECT_EQ(c.excluded.find(first), std::string::npos) << out;
                }
            }
        }
    }
    // Nothing left to analyse: the error, and no search until a move comes back.
    run("new");
    run("force");
    const std::string none = session("exclude all\nanalyze\n.\nexit\nquit\n");
    EXPECT_EQ(none, "Error (every move excluded): exclude all\nstat01: 0 0 0 0 0\n");
}

// A change of the lines or of the moves during an analysis starts it again with them.
TEST_F(Protocol2Test, AChangeDuringAnalysisStartsItAgain) {
    const std::string out = session("analyze\noption MultiPV=2\nexclude e2e4\nexit\nquit\n");
    // Three searches from depth 1: one line, two lines, two lines without e2e4.
    std::vector<std::vector<Thinking>> searches;
    int last = 0;
    for (const std::string& l : linesOf(out)) {
        const Thinking t = thinkingOf(l);
        if (t.depth < 1) continue;
        if (t.depth == 1 && last != 1) searches.emplace_back();
        last = t.depth;
        searches.back().push_back(t);
    }
    ASSERT_EQ(searches.size(), 3u) << out;
    EXPECT_EQ(searches[0][1].depth, 2) << out;
    EXPECT_EQ(searches[1][1].depth, 1) << out;
    EXPECT_EQ(searches[2][1].depth, 1) << out;
    for (const Thinking& t : searches[2]) EXPECT_NE(t.line.substr(0, 4), "e2e4") << out;
}

// The engine's own moves and its pondering search one line, whatever MultiPV says, and every root
// move: exclusion is for analysis.
TEST_F(Protocol2Test, GamesSearchOneLineOfEveryMove) {
    run("option MultiPV=3");
    run("exclude all");
    const std::string out = session("post\nsd 4\ngo\nquit\n");
    const std::vector<std::vector<Thinking>> depths = linesByDepth(out);
    ASSERT_EQ(depths.size(), 4u) << out;
    for (const std::vector<Thinking>& depth : depths) EXPECT_EQ(depth.size(), 1u) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nmove [a-h][1-8][a-h][1-8]\n"))) << out;
}

// A position set up with setboard asks the book when a book game reaches it: the engine plays the
// game's move without searching, "bk" lists it, and the book follows the game from there.
TEST_F(Protocol2Test, TheBookAnswersAPositionSetUp) {
    writeBook("[Black \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n[White \"Kestrove\"]\n1.d4 d5 *\n");
    run("new");
    run("force");
    EXPECT_EQ(run("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"), "");
    EXPECT_EQ(run("bk"), " b8c6 1 game\n\n");
    const std::string out = session("post\nsd 3\ngo\nf1b5\nquit\n");
    EXPECT_TRUE(linesByDepth(out).empty()) << out;
    EXPECT_NE(out.find("move b8c6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("move a7a6\n"), std::string::npos) << out;
    // A position no book game reaches is searched.
    run("force");
    EXPECT_EQ(run("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq - 1 2"), "");
    EXPECT_EQ(run("bk"), " no book move\n\n");
    EXPECT_EQ(linesByDepth(session("post\nsd 3\ngo\nquit\n")).size(), 3u);
}

// With OwnBook off the engine searches where its book has a move, and ponders there.
TEST_F(Protocol2Test, OwnBookOffSearchesInTheBook) {
    writeBook("[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 *\n");
    run("new");
    const std::string fromBook = session("post\nsd 3\ngo\nquit\n");
    EXPECT_TRUE(linesByDepth(fromBook).empty()) << fromBook;
    EXPECT_NE(fromBook.find("move e2e4\n"), std::string::npos) << fromBook;
    run("new");
    const std::string searched = session("option OwnBook=0\npost\nsd 3\ngo\nquit\n");
    EXPECT_EQ(linesByDepth(searched).size(), 3u) << searched;
}

}  // namespace
