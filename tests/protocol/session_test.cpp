// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sessions from their first line: the line that first tells a dialect chooses it, also when
// a front end sends UCI's options before "uci" or lines the engine cannot use before it.
#include "protocol/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/options.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "protocol/xboard2.h"
#include "search/hashtable.h"
#include "tests/protocol/protocol_helpers.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SessionTest : public testing::Test {
protected:
    // In a folder of its own, so that no book is read.
    void SetUp() override {
        std::random_device seed;
        home = fs::current_path();
        dir = fs::temp_directory_path() / ("kestrove-session-" + std::to_string(seed()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        leaveProtocol2();
        setHashSize(DefaultHashMegabytes);
        setUpGame(StartPositionFen);
        book.bookInUse = 0;
        fs::current_path(home);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The whole session with input as its standard input, closed after it; standard output.
    static std::string session(const std::string& input) {
        return protocoltest::withInput(input, [] { EXPECT_EQ(runSession(EngineOptions{}), 0); }).out;
    }

    support::SettingsGuard guard;
    fs::path dir;
    fs::path home;
};

using protocoltest::UciHandshake;

TEST(AsksForUci, UciAloneOrACommandOnlyUciHas) {
    struct Case {
        const char* line;
        int uci;
    };
    const Case cases[] = {
        {"uci\n", 1},
        {"  uci \r\n", 1},
        {"setoption name Hash value 128\n", 1},
        {"isready\n", 1},
        {" isready\r\n", 1},
        {"ucinewgame\n", 1},
        {"position startpos\n", 1},
        {"debug on\n", 1},
        {"register later\n", 1},
        {"uci now\n", 0},
        {"ucix\n", 0},
        {"isreadyx\n", 0},
        {"xboard\n", 0},
        {"new\n", 0},
        {"go\n", 0},
        {"quit\n", 0},
        {"e2e4\n", 0},
        {"\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(asksForUci(c.line), c.uci) << c.line;
}

// Scid's "serious game" starts the engine and sends its saved options and "isready" before
// "uci"; the session must be UCI from the first line on, with every line acted on.
TEST_F(SessionTest, ScidSendsOptionsBeforeUci) {
    const std::string out = session(
        "setoption name Hash value 128\n"
        "setoption name OwnBook value true\n"
        "isready\n"
        "setoption name Ponder value false\n"
        "uci\n"
        "isready\n"
        "ucinewgame\n"
        "position startpos moves e2e4\n"
        "go depth 3\n"
        "quit\n");
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_GE(lines.size(), 9u) << out;
    EXPECT_EQ(lines[0], "readyok") << out;
    EXPECT_EQ(out.substr(std::string("readyok\n").size(), std::string(UciHandshake).size()), UciHandshake) << out;
    const std::string handshake = UciHandshake;
    const std::size_t handshakeLines = static_cast<std::size_t>(std::count(handshake.begin(), handshake.end(), '\n'));
    ASSERT_GT(lines.size(), 1 + handshakeLines) << out;
    EXPECT_EQ(lines[1 + handshakeLines], "readyok") << out;
    EXPECT_EQ(out.find("UNKNOWN"), std::string::npos) << out;
    EXPECT_EQ(out.find("info string"), std::string::npos) << "an option refused:\n" << out;
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << out;
}

// Which dialect a session ends up in, by what it answers.
TEST_F(SessionTest, TheFirstLineThatTellsChooses) {
    struct Case {
        const char* name;
        const char* input;
        std::string out;  // the whole output
    };
    const Case cases[] = {
        {"isready first", "isready\nquit\n", "readyok\n"},
        {"lines it cannot use, then uci", "\nfoo\nuci\nisready\nquit\n",
         "UNKNOWN COMMAND: \n\nUNKNOWN COMMAND: foo\n\n" + std::string(UciHandshake) + "readyok\n"},
        {"an illegal move, then isready", "e2e5\nisready\nquit\n", "UNKNOWN COMMAND: e2e5\n\nreadyok\n"},
        {"a classic command, then uci", "new\nuci\nquit\n", "UNKNOWN COMMAND: uci\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(session(c.input), c.out) << c.name;

    // A move played tells the dialect too (the engine answers it as Black).
    const std::string afterMove = session("e2e4\nisready\nquit\n");
    EXPECT_NE(afterMove.find("1. ... "), std::string::npos) << afterMove;
    EXPECT_NE(afterMove.find("UNKNOWN COMMAND: isready\n"), std::string::npos) << afterMove;
    EXPECT_EQ(afterMove.find("readyok"), std::string::npos) << afterMove;

    // Protocol 2 once chosen stays: "uci" is an unknown command there.
    const std::string out = session("xboard\nprotover 2\nuci\nisready\nquit\n");
    EXPECT_EQ(out.rfind(protocoltest::Protocol2Features, 0), 0u) << out;
    EXPECT_NE(out.find("Error (unknown command): uci\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error (unknown command): isready\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("uciok"), std::string::npos) << out;
}

// A UCI line that chooses the dialect is read whole, as UCI reads its lines: a front end may send
// a whole game first, also after lines the engine could not use.
TEST_F(SessionTest, ALongUciLineChoosesTheDialectWhole) {
    std::string whole = "position startpos moves";
    for (int i = 0; i < 200; ++i) whole += " g1f3 g8f6 f3g1 f6g8";
    whole += " e2e4";
    for (const std::string& before : {std::string(), std::string("hello\n")}) {
        SCOPED_TRACE(before.empty() ? "first line" : "after a line the engine could not use");
        const std::vector<std::string> lines = linesOf(session(before + whole + "\ngo depth 1\nquit\n"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
        EXPECT_TRUE(lines.back()[10] == '7' || lines.back()[10] == '8') << "Black's move: " << lines.back();
        for (const std::string& l : lines) EXPECT_EQ(l.find("refused"), std::string::npos) << l;
    }
    // The xboard dialects still take the first 254 characters of a long line: the side to move
    // written after them is not read, and White is to move.
    const std::string longLine = "setboard 4k3/8/8/8/8/8/8/4K3" + std::string(300, ' ') + "b\n";
    EXPECT_EQ(session(longLine + "quit\n"), "");
    EXPECT_EQ(game.positionPlayable, 1);
    EXPECT_EQ(gameBoard.sideToMove, White);
    EXPECT_EQ(session("hello\n" + longLine + "quit\n"), "UNKNOWN COMMAND: hello\n\n");
    EXPECT_EQ(gameBoard.sideToMove, White);
}

}  // namespace
