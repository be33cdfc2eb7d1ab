/*
 * Feeds command lines to executeCommand and checks its return code, what it prints on both output
 * streams and the global state it leaves: the settings, the board and positionPlayable. A fixture
 * wraps this in run(), which returns code, stdout and stderr together. Commands within a test
 * build on one another, because settings and board carry over from one run() to the next and are
 * reset between tests, not between table rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/position.h"
#include "protocol/driver.h"
#include "tests/settings_guard.h"

namespace {

// Every test starts from the engine's settings at start-up and puts them back afterwards.
class DriverTest : public testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the start-up values are applied, or TearDown would have
        // nothing of the earlier state to put back.
        saved = DriverSettings::current();
        DriverSettings::startup().apply();
        setPosition(StartPositionFen);
    }
    // The board is global too, so a position left by a set-up or a move must not reach the next
    // test.
    void TearDown() override {
        saved.apply();
        setPosition(StartPositionFen);
    }

    struct Reply {
        int code;
        std::string out;
        std::string err;
    };
    static Reply run(const char* text) {
        // The driver gets a writable array because it can rewrite the line in place, as the
        // castling case below shows. Text beyond 254 characters is cut.
        char line[255];
        std::snprintf(line, sizeof line, "%s", text);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = executeCommand(line);
        std::string out = testing::internal::GetCapturedStdout();
        return Reply{code, out, testing::internal::GetCapturedStderr()};
    }

    DriverSettings saved{};
};

TEST_F(DriverTest, RepliesOnStandardOutput) {
    struct Case {
        const char* line;
        int code;
        const char* out;
    };
    // An unknown line is echoed with its own newline and one more is added, so "white\n" ends in
    // two and "draw" in one. The quit code is just a return value here, so the rows after it still
    // run.
    const Case cases[] = {
        {"xboard\n", -1, "feature setboard=1 myname=\"Kestrove 5.2.1 RV\" colors=0 done=1\n"},
        {"protover 2\n", -1, ""},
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
        EXPECT_EQ(reply.err, "");
    }
}

TEST_F(DriverTest, SettingsAreParsed) {
    struct Case {
        const char* line;
        const int* setting;
        int before;
        int after;
    };
    // A row checks one setting, so a command that changes two appears twice. Numbers that fail to
    // parse leave their setting alone: in "level 40 5:30 0" the 40 is stored, but reading stops at
    // the colon and the increment stays 7.
    const Case cases[] = {
        {"sd 6\n", &maxDepth, 32, 6},
        {"sd\n", &maxDepth, 32, 32},
        {"sd", &maxDepth, 32, 32},
        {"sd x\n", &maxDepth, 32, 32},
        {"sd -3\n", &maxDepth, 32, -3},
        {"time 4500\n", &timeLeft, 30000, 4500},
        {"time\n", &timeLeft, 30000, 30000},
        {"level 40 5 0\n", &movesPerControl, 0, 40},
        {"level 40 5 0\n", &incrementSeconds, 7, 0},
        {"level 0 2 12\n", &incrementSeconds, 0, 12},
        {"level 40 5:30 0\n", &movesPerControl, 0, 40},
        {"level 40 5:30 0\n", &incrementSeconds, 7, 7},
        {"level\n", &movesPerControl, 9, 9},
        {"hard\n", &ponderEnabled, 0, 1},
        {"easy\n", &ponderEnabled, 1, 0},
        {"nopost\n", &postEnabled, 1, 0},
        {"post\n", &postEnabled, 0, 1},
        {"force\n", &engineSide, Black, -1},
        {"go\n", &engineSide, -1, White},
    };
    // The starting value is written through the pointer before the command runs, since earlier
    // rows have already changed the same globals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        *const_cast<int*>(c.setting) = c.before;
        const Reply reply = run(c.line);
        EXPECT_EQ(*c.setting, c.after);
        EXPECT_EQ(reply.out, "");
    }
}

// "leve" is enough to name the command, and its numbers are read from the seventh character on.
TEST_F(DriverTest, LevelMatchesByItsFirstFourLetters) {
    const Reply reply = run("leve 1 2 3\n");
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.out, "");
    // The "1" is the sixth character and is skipped. Reading from the seventh finds 2 as the moves
    // per control and 3 as the next number, with nothing left for the increment.
    EXPECT_EQ(movesPerControl, 2);
    EXPECT_EQ(incrementSeconds, 0);
}

TEST_F(DriverTest, GoTakesTheSideToMove) {
    // This sets engineSide to -1, so the Black found at the end must come from "go" after White's
    // move.
    run("force\n");
    EXPECT_EQ(run("e2e4\n").code, 0);
    run("go\n");
    EXPECT_EQ(engineSide, Black);
}

TEST_F(DriverTest, MovesAreRecordedAndIllegalOnesReported) {
    run("force\n");
    const Reply good = run("e2e4\n");
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(board.sideToMove, Black);

    // A rejected move is reported twice: as illegal on stderr, then as an unknown command on
    // stdout, where it ends up with code -1.
    const Reply bad = run("e7e4\n");
    EXPECT_EQ(bad.code, -1);
    EXPECT_EQ(bad.err, "Illegal move: e7e4\n\n");
    EXPECT_EQ(bad.out, "UNKNOWN COMMAND: e7e4\n\n");
    EXPECT_EQ(board.sideToMove, Black);

    // With Black to move, "O-O" has become "Kg8" by the time it is reported. The rewritten text
    // has lost its newline, so both messages end in one instead of two.
    const Reply castle = run("O-O\n");
    EXPECT_EQ(castle.err, "Illegal move: Kg8\n");
    EXPECT_EQ(castle.out, "UNKNOWN COMMAND: Kg8\n");
}

TEST_F(DriverTest, NewSetsUpTheStartWithTheEngineAsBlack) {
    setPosition(StartPositionFen);
    const std::uint64_t startKey = searchKey();
    run("force\n");
    run("e2e4\n");
    // Values unlike the start-up ones, so that the checks below can tell "kept by new" from "reset
    // by new".
    maxDepth = 5;
    timeLeft = 1234;
    postEnabled = 0;
    const Reply reply = run("new\n");
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(searchKey(), startKey);
    EXPECT_EQ(board.plyClock, 0);
    EXPECT_EQ(engineSide, Black);
    EXPECT_EQ(maxDepth, 5);
    EXPECT_EQ(timeLeft, 1234);
    EXPECT_EQ(postEnabled, 0);
}

TEST_F(DriverTest, SetboardTakesThePositionAfterTheCommand) {
    const Reply reply = run("setboard 4k3/8/8/8/8/8/8/4K2R b K - 3 20\n");
    EXPECT_EQ(reply.out, "");
    EXPECT_EQ(positionPlayable, 1);
    EXPECT_EQ(board.sideToMove, Black);
    EXPECT_EQ(board.materialBalance, 500);
    EXPECT_EQ(board.stateFlags, WhiteKingSide);
    // The halfmove clock is counted in units of 2048 and the ply index is added: move 20 with
    // Black to move gives 2 * 19 + 1 = 39.
    EXPECT_EQ(board.plyClock, 3 * 2048 + 39);
}

// Positions the engine cannot play: it says so, refuses moves and does not play until a good
// set-up or "new".
TEST_F(DriverTest, SetboardWithAnUnplayablePosition) {
    // In order: no kings, no White king, two White kings, a pawn on rank 8, a pawn on rank 1, the
    // wrong side in check, and no position text.
    const char* positions[] = {
        "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1\n",
        "setboard 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/p3K3 w - - 0 1\n",
        "setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1\n",  // White, not to move, in check
        "setboard\n",
    };
    const char* recoveries[] = {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n", "new\n"};
    for (const char* recovery : recoveries) {
        for (const char* position : positions) {
            SCOPED_TRACE(std::string(position) + " then " + recovery);
            const Reply refused = run(position);
            EXPECT_EQ(refused.code, -1);
            EXPECT_EQ(refused.out, "tellusererror Illegal position\n");
            EXPECT_EQ(positionPlayable, 0);

            // In some of these positions Ke2 would be an ordinary king step, so its refusal comes
            // from the position being marked unplayable. The unchanged key shows that the board
            // was not touched.
            const std::uint64_t key = searchKey();
            const Reply move = run("Ke2\n");
            EXPECT_EQ(move.code, -1);
            EXPECT_EQ(move.err, "Illegal move: Ke2\n\n");
            EXPECT_EQ(move.out, "UNKNOWN COMMAND: Ke2\n\n");
            EXPECT_EQ(searchKey(), key);

            const Reply back = run(recovery);
            EXPECT_EQ(back.out, "");
            EXPECT_EQ(positionPlayable, 1);
            // "new" gives Black to the engine; clearing the side lets both recoveries reach the
            // test move in the same state.
            run("force\n");
            EXPECT_EQ(run("e2e4\n").code, 0);
        }
    }
}

// Text after the position's fields is not read.
TEST_F(DriverTest, ASetboardWithTrailingTextStillSetsUp) {
    const Reply reply = run("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1 and then some words\n");
    EXPECT_EQ(reply.out, "");
    EXPECT_EQ(positionPlayable, 1);
    // Squares count from a1 = 0 along the ranks, so e1 is 4 and e8 is 7 * 8 + 4 = 60.
    EXPECT_EQ(board.kingSquare[White], 4);
    EXPECT_EQ(board.kingSquare[Black], 60);
}

}  // namespace
