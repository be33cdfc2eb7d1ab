#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "protocol/book.h"
#include "protocol/gameend.h"
#include "search/search.h"
#include "tests/protocol/game_helpers.h"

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
    {"king and bishop against king and knight", "n3k3/8/8/8/8/8/3r4/4KB2 w - - 0 1", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
    {"bare kings", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", {"Kxd2"}, 3, "1/2-1/2 {Insufficient material}\n"},
    {"bare kings after a pawn capture", "4k3/8/8/8/8/8/3p4/4K3 w - - 30 50", {"Kxd2"}, 3,
     "1/2-1/2 {Insufficient material}\n"},
};

TEST(GameEndTest, ExampleGames) {
    for (const GameCase& c : gameCases) {
        SCOPED_TRACE(c.name);
        const PlayedLine played = playLine(c.fen, c.moves);
        std::vector<int> expected(c.moves.size(), 0);
        expected.back() = c.code;
        EXPECT_EQ(played.codes, expected);
        EXPECT_EQ(played.output, c.result);
    }
}

// Captures that leave enough to mate, and a bare-minor position far from the last capture.
TEST(GameEndTest, PositionsThatPlayOn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"two knights", "4k3/8/8/8/8/8/3r4/1N2KN2 w - - 0 1", "Kxd2"},
        {"a pawn left", "4k3/7p/8/8/8/8/3r4/4K3 w - - 0 1", "Kxd2"},
        {"a rook left", "4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", "Kxd2"},
        {"knight against king, ten plies after a capture", "4k3/8/8/8/8/8/8/3NK3 w - - 10 40", "Ke2"},
        {"the first two repetitions", "", "Nc3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayedLine played = playLine(c.fen, {c.move});
        EXPECT_EQ(played.codes, std::vector<int>{0});
        EXPECT_EQ(played.output, "");
    }
    const PlayedLine twice = playLine("", {"Nc3", "Nc6", "Nb1", "Nb8"});
    EXPECT_EQ(twice.codes, (std::vector<int>{0, 0, 0, 0}));
}

// Whatever an earlier game or search left in the key history, a return to the set-up position
// is found by what the set-up itself records.
TEST(GameEndTest, RepetitionOfTheSetUpPositionAfterAnEarlierGame) {
    const std::vector<std::string> shuffle = {"Nc3", "Nc6", "Nb1", "Nb8", "Nc3", "Nc6", "Nb1", "Nb8"};
    const std::vector<int> drawAtTheEnd = {0, 0, 0, 0, 0, 0, 0, 1};
    const std::uint64_t fillers[] = {0, 0x0123456789ABCDEFULL};
    for (std::uint64_t filler : fillers) {
        playLine("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"Ra2", "Kd8", "Ra1"});  // an earlier game at ply 0
        for (std::uint64_t& key : board.keyHistory) key = filler;
        const PlayedLine played = playLine("", shuffle);
        EXPECT_EQ(played.codes, drawAtTheEnd) << "filler " << filler;
    }
}

TEST(GameEndTest, GameMoveUpkeep) {
    setPosition(StartPositionFen);
    for (int i = 0; i < 128; ++i) killerMoves[i] = 1000 + i;
    for (int& h : historyCounts) h = 7;
    const Move move = findMove("e2e4");
    ASSERT_NE(move, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(playGameMove(move), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(board.sideToMove, Black);
    EXPECT_EQ(board.plyClock, 1);
    EXPECT_EQ(board.keyHistory[1], searchKey());
    for (int i = 0; i < 127; ++i) EXPECT_EQ(killerMoves[i], 1001 + i) << i;
    EXPECT_EQ(killerMoves[127], 1127);
    for (int h : historyCounts) ASSERT_EQ(h, 0);
}

TEST(GameEndTest, BookIsPrunedAfterEveryGameMove) {
    setPosition(StartPositionFen);
    const Move e4 = findMove("e2e4");
    playGameMove(e4);
    const Move e5 = findMove("e7e5");
    const Move d5 = findMove("d7d5");
    ASSERT_NE(e5, 0);
    ASSERT_NE(d5, 0);

    struct Case {
        const char* reply;
        int gamesLeft;
    };
    const Case cases[] = {{"e7e5", 1}, {"d7d5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        setPosition(StartPositionFen);
        for (int& side : bookGameSide) side = 2;
        bookGameSide[0] = White;
        bookMoves[0][0] = e4;
        bookMoves[0][1] = e5;
        bookMoves[0][2] = e4;  // any move: the line goes on after 1... e5
        bookMoves[0][3] = 0;
        bookGameCount[White] = 1;
        bookGameCount[Black] = 0;
        bookInUse = 1;
        playGameMove(e4);
        EXPECT_EQ(bookGameCount[White], 1);
        playGameMove(findMove(c.reply));
        EXPECT_EQ(bookGameCount[White], c.gamesLeft);
    }
    setPosition(StartPositionFen);
    bookGameSide[0] = 2;
    bookGameCount[White] = 0;
}

TEST(GameEndTest, CountBits) {
    struct Case {
        Bitboard set;
        int count;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {0x8000000000000000ULL, 1}, {0xFFFF00000000FFFFULL, 32}, {~0ULL, 64},
                          {0x0102040810204080ULL, 8}};
    for (const Case& c : cases) EXPECT_EQ(countBits(c.set), c.count) << std::hex << c.set;
}

}  // namespace
