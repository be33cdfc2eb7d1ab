// SPDX-License-Identifier: GPL-3.0-or-later
// Playing moves as game moves: the codes and result texts of game ends, the upkeep of the search
// memory and the book, and taking moves back.
#include "game/game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/book.h"
#include "search/search.h"
#include "search/threads.h"
#include "tests/support.h"

using support::moveByText;
using support::playLine;
using support::PlayedLine;

namespace {

// A game that runs without a result until its last move, which prints result and returns code.
struct GameCase {
    const char* name;
    const char* fen;  // "" for the start position
    std::vector<std::string> moves;
    int code;
    const char* result;
};

const std::vector<GameCase> gameCases = {
    {"fool's mate", "", {"f3", "e5", "g4", "Qh4"}, 5, "0-1 {Black mates}\n"},
    {"back-rank mate by White", "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", {"Qd8"}, 6, "1-0 {White mates}\n"},
    {"stalemate game",
     "",
     {"e3", "a5", "Qh5", "Ra6", "Qxa5", "h5", "h4", "Rah6", "Qxc7", "f6", "Qxd7+", "Kf7", "Qxb7", "Qd3", "Qxb8",
      "Qh7", "Qxc8", "Kg6", "Qe6"},
     4,
     "1/2-1/2 {Stalemate}\n"},
    // e7-e5 leaves an en-passant target in the key, so the position after 1... e5 never recurs;
    // the position after 2. Nf3 does, at plies 3, 7 and 11.
    {"threefold repetition",
     "",
     {"e4", "e5", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3"},
     1,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"repetition of the start position", "", {"Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6", "Nb1", "Nb8"}, 1,
     "1/2-1/2 {Draw by Repetition}\n"},
    {"fifty moves on a quiet move", "4k3/8/8/8/8/8/8/R3K3 w - - 99 60", {"Ra2"}, 2,
     "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    // The eighth ply both repeats the set-up position a third time and reaches the fifty-move mark.
    {"fifty moves before repetition", "4k3/8/8/8/8/8/8/R3K3 w - - 92 60",
     {"Ra2", "Kd8", "Ra1", "Ke8", "Ra2", "Kd8", "Ra1", "Ke8"}, 2, "1/2-1/2 {Draw by Fifty Move Rule}\n"},
    // The halfmove clock reaches below the start of the history: only what is recorded counts.
    {"repetition with a clock older than the game", "4k3/8/8/8/8/8/8/R3K3 w - - 90 1",
     {"Ra2", "Kd8", "Ra1", "Ke8", "Ra2", "Kd8", "Ra1", "Ke8"}, 1, "1/2-1/2 {Draw by Repetition}\n"},
    {"king and knight against king", "4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
    {"king and bishop against king", "4k3/8/8/8/8/8/3r4/4KB2 w - - 0 1", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
    {"bishops on squares of one colour", "4kb2/8/8/8/8/8/3r4/4K1B1 w - - 0 1", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
    {"bare kings", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", {"Kxd2"}, 3, "1/2-1/2 {Insufficient material}\n"},
    {"bare kings after a pawn capture", "4k3/8/8/8/8/8/3p4/4K3 w - - 30 50", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
};

TEST(GameEndTest, ExampleGames) {
    support::SettingsGuard guard;
    for (const GameCase& c : gameCases) {
        SCOPED_TRACE(c.name);
        PlayedLine played;
        const support::Output printed = support::captured([&] { played = playLine(c.fen, c.moves); });
        std::vector<int> expected(c.moves.size(), 0);
        expected.back() = c.code;
        EXPECT_EQ(played.codes, expected);
        EXPECT_EQ(std::string(resultText(c.code)) + "\n", c.result);
        // The game layer announces nothing itself.
        EXPECT_EQ(printed.out, "");
    }
    EXPECT_EQ(resultText(GameGoesOn), nullptr);
}

// Captures that leave enough to mate, and a bare-minor position far from the last capture.
TEST(GameEndTest, PositionsThatPlayOn) {
    support::SettingsGuard guard;
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"two knights", "4k3/8/8/8/8/8/3r4/1N2KN2 w - - 0 1", "Kxd2"},
        // A mate is still possible in these, so no front end would accept a draw claim.
        {"knight against knight", "n3k3/8/8/8/8/8/3r4/4KN2 w - - 0 1", "Kxd2"},
        {"bishop against knight", "n3k3/8/8/8/8/8/3r4/4KB2 w - - 0 1", "Kxd2"},
        {"bishops on squares of both colours", "4k1b1/8/8/8/8/8/3r4/4K1B1 w - - 0 1", "Kxd2"},
        {"a pawn left", "4k3/7p/8/8/8/8/3r4/4K3 w - - 0 1", "Kxd2"},
        {"a rook left", "4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", "Kxd2"},
        {"knight against king, ten plies after a capture", "4k3/8/8/8/8/8/8/3NK3 w - - 10 40", "Ke2"},
        {"the first two repetitions", "", "Nc3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayedLine played = playLine(c.fen, {c.move});
        EXPECT_EQ(played.codes, std::vector<int>{0});
    }
    const PlayedLine twice = playLine("", {"Nc3", "Nc6", "Nb1", "Nb8"});
    EXPECT_EQ(twice.codes, (std::vector<int>{0, 0, 0, 0}));
}

// Whatever an earlier game or search left in the key history, a return to the set-up position
// is found by what the set-up itself records.
TEST(GameEndTest, RepetitionOfTheSetUpPositionAfterAnEarlierGame) {
    support::SettingsGuard guard;
    const std::vector<std::string> shuffle = {"Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6", "Nb1", "Nb8"};
    const std::vector<int> drawAtTheEnd = {0, 0, 0, 0, 0, 0, 0, 1};
    const std::uint64_t fillers[] = {0, 0x0123456789ABCDEFULL};
    for (std::uint64_t filler : fillers) {
        playLine("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"Ra2", "Kd8", "Ra1"});  // an earlier game at ply 0
        for (std::uint64_t& key : gameBoard.keyHistory) key = filler;
        const PlayedLine played = playLine("", shuffle);
        EXPECT_EQ(played.codes, drawAtTheEnd) << "filler " << filler;
    }
}

TEST(GameEndTest, GameMoveUpkeep) {
    support::setUp("");
    for (int i = 0; i < KillerSlots; ++i) mainSearch().memory.killerMoves[i] = 1000 + i;
    for (int& h : mainSearch().memory.historyCounts) h = 7;
    const Move move = moveByText("e2e4");
    ASSERT_NE(move, 0);
    EXPECT_EQ(playGameMove(move), 0);
    EXPECT_EQ(gameBoard.sideToMove, Black);
    EXPECT_EQ(gameBoard.plyClock, 1);
    EXPECT_EQ(gameBoard.keyHistory[1], searchKey(gameBoard));
    EXPECT_EQ(game.length, 1);
    for (int i = 0; i < 127; ++i) EXPECT_EQ(mainSearch().memory.killerMoves[i], 1001 + i) << i;
    EXPECT_EQ(mainSearch().memory.killerMoves[127], 1127);
    for (int h : mainSearch().memory.historyCounts) ASSERT_EQ(h, 0);
}

TEST(GameEndTest, BookIsPrunedAfterEveryGameMove) {
    setUpGame(StartPositionFen);
    const Move e4 = moveByText("e2e4");
    playGameMove(e4);
    const Move e5 = moveByText("e7e5");
    const Move d5 = moveByText("d7d5");
    ASSERT_NE(e5, 0);
    ASSERT_NE(d5, 0);

    struct Case {
        const char* reply;
        int gamesLeft;
    };
    const Case cases[] = {{"e7e5", 1}, {"d7d5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        setUpGame(StartPositionFen);
        for (int& side : book.bookGameSide) side = 2;
        book.bookGameSide[0] = White;
        book.bookMoves[0][0] = e4;
        book.bookMoves[0][1] = e5;
        book.bookMoves[0][2] = e4;  // any move: the line goes on after 1... e5
        book.bookMoves[0][3] = 0;
        book.bookGameCount[White] = 1;
        book.bookGameCount[Black] = 0;
        book.bookInUse = 1;
        playGameMove(e4);
        EXPECT_EQ(book.bookGameCount[White], 1);
        playGameMove(moveByText(c.reply));
        EXPECT_EQ(book.bookGameCount[White], c.gamesLeft);
    }
    setUpGame(StartPositionFen);
    book.bookGameSide[0] = 2;
    book.bookGameCount[White] = 0;
}

// Positions to take back to: a capture, castling (both rooks' rights), en passant, promotion, and a
// return to a repeated position, so that every field the record restores is exercised.
TEST(TakeBackTest, RestoresEveryMoveExactly) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<std::string> moves;
    };
    const std::vector<Case> cases = {
        {"opening with a capture", "", {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3"}},
        {"castling both ways", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 3 20", {"e1g1", "e8c8", "f1e1"}},
        {"en passant", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", {"e2e4", "d4e3", "e1e2"}},
        {"promotion with capture", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7b8q", "e8d7", "b8b7"}},
        {"shuffle back and forth", "", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::setUp(c.fen);
        std::vector<BoardState> before;
        for (const std::string& m : c.moves) {
            before.push_back(gameBoard);
            const Move move = moveByText(m);
            ASSERT_NE(move, 0) << m;
            playGameMove(move);
        }
        for (std::size_t i = c.moves.size(); i-- > 0;) {
            SCOPED_TRACE(c.moves[i]);
            ASSERT_EQ(takeBackGameMove(), 1);
            const BoardState& b = before[i];
            for (int k = 0; k < 8; ++k) EXPECT_EQ(gameBoard.kindBoards[k], b.kindBoards[k]);
            EXPECT_EQ(gameBoard.sideBoards[White], b.sideBoards[White]);
            EXPECT_EQ(gameBoard.sideBoards[Black], b.sideBoards[Black]);
            EXPECT_EQ(gameBoard.kingSquare[White], b.kingSquare[White]);
            EXPECT_EQ(gameBoard.kingSquare[Black], b.kingSquare[Black]);
            EXPECT_EQ(gameBoard.sideToMove, b.sideToMove);
            EXPECT_EQ(gameBoard.stateFlags, b.stateFlags);
            EXPECT_EQ(gameBoard.plyClock, b.plyClock);
            EXPECT_EQ(gameBoard.positionKey, b.positionKey);
            EXPECT_EQ(gameBoard.materialBalance, b.materialBalance);
            const int ply = plyIndexOf(gameBoard.plyClock);
            for (int p = 0; p <= ply; ++p) ASSERT_EQ(gameBoard.keyHistory[p], b.keyHistory[p]) << p;
        }
        // Nothing before the set-up position can be taken back.
        const BoardState setUpPosition = gameBoard;
        EXPECT_EQ(takeBackGameMove(), 0);
        EXPECT_EQ(gameBoard.positionKey, setUpPosition.positionKey);
        EXPECT_EQ(gameBoard.plyClock, setUpPosition.plyClock);
    }
}

// After a take-back the game goes on from the earlier position, with its history: the start
// position stood at plies 0 and 4, so reaching it again by another route is the third time.
TEST(TakeBackTest, RepetitionsCountTheHistoryThatStands) {
    support::SettingsGuard guard;
    PlayedLine played = playLine("", {"Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6", "Nb1"});
    EXPECT_EQ(played.codes, (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(takeBackGameMove(), 1);
    EXPECT_EQ(plyIndexOf(gameBoard.plyClock), 4);
    const char* route[] = {"g1f3", "g8f6", "f3g1"};
    for (const char* m : route) EXPECT_EQ(playGameMove(moveByText(m)), GameGoesOn) << m;
    EXPECT_EQ(playGameMove(moveByText("f6g8")), RepetitionDraw);
}

// A game of any length: the fifty-move clock stops at its cap instead of running into the ply
// index's sign bit, and the game keeps being called drawn by the fifty-move rule.
TEST(GameEndTest, FiftyMoveClockSaturates) {
    support::SettingsGuard guard;
    support::setUp("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // As after about a million reversible moves in force mode: the highest count the packed clock
    // can hold.
    gameBoard.plyClock = 0xFFFFF << FiftyClockShift | 40;
    const char* moves[] = {"a1a2", "e8d8", "a2a1", "d8e8", "a1a2"};
    for (const char* m : moves) {
        SCOPED_TRACE(m);
        EXPECT_EQ(playGameMove(moveByText(m)), FiftyMoveDraw);
        EXPECT_EQ(fiftyClockOf(gameBoard.plyClock), FiftyClockCap);
        EXPECT_GT(gameBoard.plyClock, 0);
    }
    EXPECT_EQ(plyIndexOf(gameBoard.plyClock), 45);
}

// A position given as text is the game's own, or follows from it by one or two legal moves, or
// neither; en passant counts only where a capture could use it.
TEST(GameMovesTest, MovesThatLeadToAPosition) {
    struct Case {
        const char* name;
        const char* fen;  // the game's position; "" for the start
        const char* target;
        int count;
        const char* moves;
    };
    const char* const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const Case cases[] = {
        {"the same position", "", StartPositionFen, 0, ""},
        {"one move, en passant target written", "", afterE4, 1, "e2e4"},
        {"one move, no capture could use the target", "", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         1, "e2e4"},
        {"two moves", "", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 2, "e2e4 c7c5"},
        {"two moves, clocks written differently", "", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 7 30", 2,
         "e2e4 c7c5"},
        {"three moves away", "", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", -1, ""},
        {"the other side to move", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -1, ""},
        {"castling rights differ", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1", -1, ""},
        {"castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", 1, "e1g1"},
        {"en passant that can be taken", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 1,
         "d7d5"},
        {"en passant that can be taken, left out", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1",
         "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 2", -1, ""},
        {"an unplayable target", "", "8/8/8/8/8/8/8/8 w - - 0 1", -1, ""},
    };
    support::SettingsGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::setUp(c.fen);
        const BoardState before = gameBoard;
        Move moves[2] = {0, 0};
        const int count = movesToPosition(c.target, moves);
        EXPECT_EQ(count, c.count);
        std::string played;
        for (int i = 0; i < count; ++i) {
            if (i > 0) played += ' ';
            played += support::text(moves[i]);
        }
        EXPECT_EQ(played, c.moves);
        EXPECT_EQ(std::memcmp(&gameBoard, &before, sizeof gameBoard), 0) << "the gameBoard changed";
    }
    // Nothing follows from a position the engine refused.
    setUpGame("8/8/8/8/8/8/8/8 w - - 0 1");
    Move moves[2];
    EXPECT_EQ(movesToPosition(StartPositionFen, moves), -1);
    setUpGame(StartPositionFen);
}

TEST(NewGameTest, ASetUpPositionSwitchesTheBookOff) {
    book.bookInUse = 1;
    setUpGame(StartPositionFen);
    EXPECT_EQ(book.bookInUse, 0);
}

TEST(NewGameTest, StartsFromTheStartPositionWithNothingToTakeBack) {
    support::SettingsGuard guard;
    playLine("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"Ra2", "Kd8"});
    game.positionPlayable = 0;
    startNewGame(nullptr, nullptr);
    EXPECT_EQ(game.positionPlayable, 1);
    EXPECT_EQ(game.length, 0);
    EXPECT_EQ(book.bookInUse, 0);
    EXPECT_EQ(takeBackGameMove(), 0);
    EXPECT_NE(moveByText("e2e4"), 0);
}

}  // namespace
