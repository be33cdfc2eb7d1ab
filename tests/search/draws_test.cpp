// SPDX-License-Identifier: GPL-3.0-or-later
// The draw rules of the tree and of the game, side by side on the same positions: the tree takes
// a first repetition and any bare-minor ending as drawn, the game needs the third occurrence.
#include "search/draws.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace {

struct DrawCase {
    const char* name;
    const char* fen;  // "" for the start position
    std::vector<std::string> moves;
    int tree;  // drawnInTree after the last move
    int game;  // detectDraw(gameBoard, key, 2) after the last move
};

const std::vector<DrawCase> drawCases = {
    {"a fresh game", "", {"e2e4"}, 0, NoDraw},
    {"second occurrence", "", {"g1f3", "g8f6", "f3g1", "f6g8"}, 1, NoDraw},
    {"third occurrence", "", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, 1, DrawByRepetition},
    {"king and knight against king after a capture", "4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1", {"e1d2"}, 1,
     DrawByMaterial},
    {"king and knight against king far from a capture", "4k3/8/8/8/8/8/8/3NK3 w - - 10 40", {"e1e2"}, 0, NoDraw},
    {"a pawn left after a capture", "4k3/7p/8/8/8/8/3r4/4K3 w - - 0 1", {"e1d2"}, 0, NoDraw},
    // Material after a capture: the game announces only what cannot mate; the tree, every ending
    // with at most one minor piece a side.
    {"bare kings", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", {"e1d2"}, 1, DrawByMaterial},
    {"king and bishop against king", "4k3/8/8/8/8/8/3r4/4KB2 w - - 0 1", {"e1d2"}, 1, DrawByMaterial},
    {"bishops of one colour", "4kb2/8/8/8/8/8/3r4/4K1B1 w - - 0 1", {"e1d2"}, 1, DrawByMaterial},
    {"two bishops of one colour against a king", "4k3/8/8/8/8/4B3/3r4/2B1K3 b - - 0 1", {"d2d1", "e1d1"}, 0,
     DrawByMaterial},
    {"king and knight against king and knight", "n3k3/8/8/8/8/8/3r4/4KN2 w - - 0 1", {"e1d2"}, 1, NoDraw},
    {"king and bishop against king and knight", "n3k3/8/8/8/8/8/3r4/4KB2 w - - 0 1", {"e1d2"}, 1, NoDraw},
    {"bishops of both colours", "4k1b1/8/8/8/8/8/3r4/4K1B1 w - - 0 1", {"e1d2"}, 1, NoDraw},
    {"two knights against a king", "4k3/8/8/8/8/8/3r4/1N2KN2 w - - 0 1", {"e1d2"}, 0, NoDraw},
    {"the hundredth ply", "4k3/8/8/8/8/8/8/R3K3 w - - 99 60", {"a1a2"}, 1, DrawByFiftyMoves},
    {"the ninety-ninth ply", "4k3/8/8/8/8/8/8/R3K3 w - - 98 60", {"a1a2"}, 0, NoDraw},
};

TEST(DrawRules, TreeAndGameOnTheSamePositions) {
    support::SettingsGuard guard;
    for (const DrawCase& c : drawCases) {
        SCOPED_TRACE(c.name);
        support::setUp(c.fen);
        for (const std::string& m : c.moves) {
            const Move move = support::moveByText(m);
            ASSERT_NE(move, 0) << m;
            makeMove(gameBoard, move, gameBoard.sideToMove);
            gameBoard.sideToMove ^= 1;
            gameBoard.keyHistory[plyIndexOf(gameBoard.plyClock)] = searchKey(gameBoard);
        }
        EXPECT_EQ(drawnInTree(gameBoard, searchKey(gameBoard)), c.tree);
        EXPECT_EQ(detectDraw(gameBoard, searchKey(gameBoard), 2), c.game);
    }
}

// Before the last move of each case, every plain move's verdict read off the position equals the
// verdict after making it; the last move's is the table's.
TEST(DrawRules, VerdictAfterAPlainMoveMatchesMakingIt) {
    support::SettingsGuard guard;
    for (const DrawCase& c : drawCases) {
        SCOPED_TRACE(c.name);
        support::setUp(c.fen);
        for (std::size_t i = 0; i + 1 < c.moves.size(); ++i) {
            const Move move = support::moveByText(c.moves[i]);
            ASSERT_NE(move, 0) << c.moves[i];
            makeMove(gameBoard, move, gameBoard.sideToMove);
            gameBoard.sideToMove ^= 1;
            gameBoard.keyHistory[plyIndexOf(gameBoard.plyClock)] = searchKey(gameBoard);
        }
        const int side = gameBoard.sideToMove;
        const Move last = support::moveByText(c.moves.back());
        ASSERT_TRUE(plainMove(last));
        EXPECT_EQ(drawnInTreeAfter(gameBoard, last, side), c.tree);
        Move list[MaxMoves];
        int count = 0;
        generateMoves(gameBoard, checkersOf(gameBoard, side), side, list, count);
        for (int i = 0; i < count; ++i) {
            const Move move = list[i];
            if (!plainMove(move)) continue;
            const bool predicted = drawnInTreeAfter(gameBoard, move, side);
            PositionCopy before;
            copyPosition(gameBoard, before);
            makeMove(gameBoard, move, side);
            EXPECT_EQ(predicted, drawnInTree(gameBoard, searchKeyFor(gameBoard, side ^ 1))) << support::text(move);
            restorePosition(gameBoard, before);
        }
    }
}

// The scan never reads below the start of the history, however large the fifty clock.
TEST(DrawRules, RepetitionScanStopsAtTheStartOfTheHistory) {
    support::setUp("4k3/8/8/8/8/8/8/R3K3 w - - 90 1");
    for (std::uint64_t& key : gameBoard.keyHistory) key = 0;
    gameBoard.keyHistory[0] = searchKey(gameBoard);
    EXPECT_EQ(repeated(gameBoard, searchKey(gameBoard), 1), 0) << "index 0 is the position itself";
    gameBoard.plyClock += 2 * PlyClockStep;
    gameBoard.keyHistory[2] = searchKey(gameBoard);
    EXPECT_EQ(repeated(gameBoard, searchKey(gameBoard), 1), 1);
    EXPECT_EQ(repeated(gameBoard, searchKey(gameBoard), 2), 0);
}

}  // namespace
