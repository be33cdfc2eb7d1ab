// SPDX-License-Identifier: GPL-3.0-or-later
// The xboard command reader: replies, settings, moves and set-ups, one line at a time.
#include "protocol/xboard.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/version.h"
#include "tests/support.h"

namespace {

// Every test starts from the engine's settings at start-up and puts them back afterwards.
class XboardTest : public testing::Test {
protected:
    // The board and game state are globals shared by the tests, so the start position is set on
    // both sides of a test; one that leaves a refused set-up or a played move behind cannot affect
    // the next.
    void SetUp() override { setUpGame(StartPositionFen); }
    void TearDown() override { setUpGame(StartPositionFen); }

    // The code is -2 for quit, 0 for a move that was played or for "hard", and -1 for the other
    // lines checked here, whether they were obeyed or unknown.
    struct Reply {
        int code;
        std::string out;
        std::string err;
    };
    // The text is copied because a command line can be rewritten in place, as the castling case
    // below shows. snprintf cuts anything longer than 254 characters, which would also drop the
    // final newline.
    static Reply run(const char* text) {
        char line[255];
        std::snprintf(line, sizeof line, "%s", text);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = executeCommand(line);
        std::string out = testing::internal::GetCapturedStdout();
        // Both captures have to be closed before the next call, since googletest allows one
        // capturer per stream at a time.
        return Reply{code, out, testing::internal::GetCapturedStderr()};
    }

    // A fixture member is built before SetUp and destroyed after TearDown, so it also covers
    // settings changed by those two.
    support::SettingsGuard guard;
};

TEST_F(XboardTest, RepliesOnStandardOutput) {
    struct Case {
        const char* line;
        int code;
        const char* out;
    };
    // An unknown line is echoed with its own newline plus one more, so "white\n" ends in two
    // newlines while "draw", sent without one, ends in one. "quitting" returning -2 shows that a
    // command matches by its leading letters.
    const Case cases[] = {
        {"xboard\n", -1, "feature setboard=1 myname=\"" KESTROVE_NAME "\" colors=0 done=1\n"},
        {"protover 1\n", -1, ""},
        {"white\n", -1, "UNKNOWN COMMAND: white\n\n"},
        {"black\n", -1, "UNKNOWN COMMAND: black\n\n"},
        {"ping 1\n", -1, "UNKNOWN COMMAND: ping 1\n\n"},
        {"?\n", -1, "UNKNOWN COMMAND: ?\n\n"},
        {"draw", -1, "UNKNOWN COMMAND: draw\n"},
        {"quit\n", -2, ""},
        {"quitting\n", -2, ""},
        {"result 1-0 {White mates}\n", -1, ""},
        {"undo\n", -1, ""},
        {"otim 1000\n", -1, ""},
        {"computer\n", -1, ""},
        {"accepted setboard\n", -1, ""},
        {"random\n", -1, ""},
        {"rating 2100 1900\n", -1, ""},
        {"name Opponent\n", -1, ""},
        {"hard\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Reply reply = run(c.line);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.out, c.out);
        // Unknown words are answered on standard output alone. Text that reads as a move but
        // cannot be played, such as e7e4 further down, gets a line on standard error as well.
        EXPECT_EQ(reply.err, "");
    }
}

TEST_F(XboardTest, SettingsAreParsed) {
    struct Case {
        const char* line;
        // Points into the global settings, so a row can plant a value and read the same field
        // back. A command that changes two fields, such as "level", needs a row for each.
        int* setting;
        int before;
        int after;
    };
    // Where before equals after, a missing or unreadable number must leave the old value alone. In
    // "level 40 5:30 0" reading stops at the colon, so 40 is stored but the increment stays 7000.
    // The increment is given in seconds and kept in milliseconds: 12 becomes 12000. The depth
    // 4294967302 is 2^32 + 6 and would pass for 6 if it were cut to 32 bits, so it has to come out
    // as the maximum.
    const Case cases[] = {
        {"sd 6\n", &settings.maxDepth, 32, 6},
        {"sd\n", &settings.maxDepth, 32, 32},
        {"sd", &settings.maxDepth, 32, 32},
        {"sd x\n", &settings.maxDepth, 32, 32},
        {"sd -3\n", &settings.maxDepth, 32, -3},
        {"time 4500\n", &settings.timeLeft, 30000, 4500},
        {"time\n", &settings.timeLeft, 30000, 30000},
        {"level 40 5 0\n", &settings.movesPerControl, 0, 40},
        {"level 40 5 0\n", &settings.incrementMs, 7000, 0},
        {"level 0 2 12\n", &settings.incrementMs, 0, 12000},
        {"level 40 5:30 0\n", &settings.movesPerControl, 0, 40},
        {"level 40 5:30 0\n", &settings.incrementMs, 7000, 7000},
        {"level\n", &settings.movesPerControl, 9, 9},
        {"hard\n", &settings.ponderEnabled, 0, 1},
        {"easy\n", &settings.ponderEnabled, 1, 0},
        {"nopost\n", &settings.postEnabled, 1, 0},
        {"post\n", &settings.postEnabled, 0, 1},
        // Numbers beyond what the time arithmetic holds are held to its range.
        {"level 2147483647 0 0\n", &settings.movesPerControl, 0, MaxMovesPerControl},
        {"level -99999999999999999999 0 0\n", &settings.movesPerControl, 0, -MaxMovesPerControl},
        {"level 40 0 99999999999\n", &settings.incrementMs, 0, MaxIncrementMs},
        {"time 99999999999\n", &settings.timeLeft, 30000, MaxClockCs},
        {"time -2147483648\n", &settings.timeLeft, 30000, -MaxClockCs},
        {"sd 4294967302\n", &settings.maxDepth, 32, MaxDepthSetting},
        {"force\n", &settings.engineSide, Black, -1},
        {"go\n", &settings.engineSide, -1, White},
    };
    // The game is not reset between rows, and only the field under test is planted. The "go" row
    // expects White because no earlier row plays a move.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        *c.setting = c.before;
        const Reply reply = run(c.line);
        EXPECT_EQ(*c.setting, c.after);
        EXPECT_EQ(reply.out, "");
    }
}

// "leve" is enough to name the command, and its numbers are read from the seventh character on.
TEST_F(XboardTest, LevelMatchesByItsFirstFourLetters) {
    const Reply reply = run("leve 1 2 3\n");
    EXPECT_EQ(reply.code, LoopContinue);
    EXPECT_EQ(reply.out, "");
    EXPECT_EQ(settings.movesPerControl, 2);
    EXPECT_EQ(settings.incrementMs, 0);
}

TEST_F(XboardTest, GoTakesTheSideToMove) {
    // With "force" the engine holds no side, so e2e4 is simply entered and no reply is played.
    // Black is then to move, and "go" must pick that side rather than a fixed one.
    run("force\n");
    EXPECT_EQ(run("e2e4\n").code, 0);
    run("go\n");
    EXPECT_EQ(settings.engineSide, Black);
}

TEST_F(XboardTest, MovesAreRecordedAndIllegalOnesReported) {
    run("force\n");
    const Reply good = run("e2e4\n");
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(gameBoard.sideToMove, Black);

    const Reply bad = run("e7e4\n");
    EXPECT_EQ(bad.code, LoopContinue);
    EXPECT_EQ(bad.err, "Illegal move: e7e4\n\n");
    EXPECT_EQ(bad.out, "UNKNOWN COMMAND: e7e4\n\n");
    EXPECT_EQ(gameBoard.sideToMove, Black);

    const Reply castle = run("O-O\n");
    EXPECT_EQ(castle.err, "Illegal move: Kg8\n");
    EXPECT_EQ(castle.out, "UNKNOWN COMMAND: Kg8\n");
}

// The classic reading passes over what follows a move, but a text that fits two pieces is
// refused: the engine does not guess which one the user meant.
TEST_F(XboardTest, AMoveTextThatFitsTwoPiecesIsRefused) {
    run("force\n");
    setUpGame("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    const Reply ambiguous = run("Nd2\n");
    EXPECT_EQ(ambiguous.code, LoopContinue);
    EXPECT_EQ(ambiguous.err, "Illegal move: Nd2\n\n");
    EXPECT_EQ(ambiguous.out, "UNKNOWN COMMAND: Nd2\n\n");
    EXPECT_EQ(gameBoard.sideToMove, White);
    EXPECT_EQ(run("Nfd2\n").code, 0);
    setUpGame(StartPositionFen);
    const Reply trailing = run("e2e4e5\n");
    EXPECT_EQ(trailing.code, 0);
    EXPECT_EQ(trailing.err, "");
    EXPECT_EQ(gameBoard.sideToMove, Black);
}

TEST_F(XboardTest, NewSetsUpTheStartWithTheEngineAsBlack) {
    setUpGame(StartPositionFen);
    const std::uint64_t startKey = searchKey(gameBoard);
    run("force\n");
    run("e2e4\n");
    settings.maxDepth = 5;
    settings.timeLeft = 1234;
    settings.postEnabled = 0;
    const Reply reply = run("new\n");
    EXPECT_EQ(reply.code, LoopContinue);
    EXPECT_EQ(searchKey(gameBoard), startKey);
    EXPECT_EQ(gameBoard.plyClock, 0);
    EXPECT_EQ(settings.engineSide, Black);
    EXPECT_EQ(settings.maxDepth, 5);
    EXPECT_EQ(settings.timeLeft, 1234);
    EXPECT_EQ(settings.postEnabled, 0);
}

TEST_F(XboardTest, SetboardTakesThePositionAfterTheCommand) {
    const Reply reply = run("setboard 4k3/8/8/8/8/8/8/4K2R b K - 3 20\n");
    EXPECT_EQ(reply.out, "");
    EXPECT_EQ(game.positionPlayable, 1);
    EXPECT_EQ(gameBoard.sideToMove, Black);
    // Positive although Black is to move, so the balance is counted from White's side and not from
    // the mover's.
    EXPECT_EQ(gameBoard.materialBalance, 500);
    EXPECT_EQ(gameBoard.stateFlags, WhiteKingSide);
    // The halfmove clock is held in units of 2048 above the ply number. Move 20 with Black to move
    // is ply 2 * 19 + 1 = 39, and the start position gives 0.
    EXPECT_EQ(gameBoard.plyClock, 3 * 2048 + 39);
}

// Positions the engine cannot play: it says so, refuses moves and does not play until a good
// set-up or "new".
TEST_F(XboardTest, SetboardWithAnUnplayablePosition) {
    const char* positions[] = {
        "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1\n",
        "setboard 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/p3K3 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1\n",  // White, not to move, in check
        // Chess960's castling rights: this dialect plays standard chess only.
        "setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1\n",
        "setboard r3k1r1/8/8/8/8/8/8/R3K1R1 w GAga - 0 1\n",
        "setboard\n",
    };
    const char* recoveries[] = {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n", "new\n"};
    for (const char* recovery : recoveries) {
        for (const char* position : positions) {
            SCOPED_TRACE(std::string(position) + " then " + recovery);
            const Reply refused = run(position);
            EXPECT_EQ(refused.code, LoopContinue);
            EXPECT_EQ(refused.out, "tellusererror Illegal position\n");
            EXPECT_EQ(game.positionPlayable, 0);

            const std::uint64_t key = searchKey(gameBoard);
            const Reply move = run("Ke2\n");
            EXPECT_EQ(move.code, LoopContinue);
            EXPECT_EQ(move.err, "Illegal move: Ke2\n\n");
            EXPECT_EQ(move.out, "UNKNOWN COMMAND: Ke2\n\n");
            EXPECT_EQ(searchKey(gameBoard), key);
            // "go" has nothing to play from: an error, not a silence that leaves the front end
            // waiting for a move.
            EXPECT_EQ(run("go\n").out, "Error (illegal position): go\n");

            const Reply back = run(recovery);
            EXPECT_EQ(back.out, "");
            EXPECT_EQ(game.positionPlayable, 1);
            run("force\n");
            EXPECT_EQ(run("e2e4\n").code, 0);
        }
    }
}

// A placement that is not eight ranks of eight squares would set up a shifted board: refused. The
// other fields keep their lenient reading, and a rank written as nothing between slashes is empty.
TEST_F(XboardTest, SetboardRefusesAPlacementOfTheWrongShape) {
    struct Case {
        const char* fen;
        int playable;
    };
    // A rank counts digits plus pieces: "4K4" is 4 + 1 + 4 = 9 and "4K" is 5. Five slashes in a
    // row enclose four empty ranks, which with the four written ones make eight.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", 0},            // seven ranks
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", 0},        // nine ranks
        {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", 0},          // nine squares in a rank
        {"4k3/8/8/8/8/8/8/4K w - - 0 1", 0},           // five squares in a rank
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", 0},         // a ninth, empty rank
        {"rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", 1},          // any side but "b" is White
        {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K3", 1},
        {"4k3/8/8/8/8/8/8/4K3 w KQx z9 -5 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::string line = std::string("setboard ") + c.fen + "\n";
        const Reply reply = run(line.c_str());
        EXPECT_EQ(reply.out, c.playable ? "" : "tellusererror Illegal position\n");
        EXPECT_EQ(game.positionPlayable, c.playable);
        if (c.playable) {
            // Squares run from a1 = 0 along the ranks, so e1 is 4. A board shifted by even one
            // square would show here.
            EXPECT_EQ(gameBoard.kingSquare[White], 4);
        } else {
            run("force\n");
            EXPECT_EQ(run("Ke2\n").out, "UNKNOWN COMMAND: Ke2\n\n");
        }
    }
}

// Text after the position's fields is not read.
TEST_F(XboardTest, ASetboardWithTrailingTextStillSetsUp) {
    const Reply reply = run("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1 and then some words\n");
    EXPECT_EQ(reply.out, "");
    EXPECT_EQ(game.positionPlayable, 1);
    EXPECT_EQ(gameBoard.kingSquare[White], 4);
    // e8 is 7 * 8 + 4 = 60.
    EXPECT_EQ(gameBoard.kingSquare[Black], 60);
}

}  // namespace
