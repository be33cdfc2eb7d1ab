// SPDX-License-Identifier: GPL-3.0-or-later
// Game lines: a position and its moves set up whole, the same game as one played move by move,
// and nothing changed by a line that is refused.
#include "game/gameline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "search/search.h"
#include "search/threads.h"
#include "tests/search/search_helpers.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// Everything a game line may touch, to compare two ways of reaching a game.
struct GameView {
    BoardState board;
    int length;
    std::vector<Move> moves;
    int bookSide[BookGames];
    int bookCount[2];
    int bookInUse;
    int killers[KillerSlots];
    int history[HistorySlots];
};

GameView view() {
    GameView v;
    v.board = gameBoard;
    v.length = game.length;
    for (int i = 0; i < game.length; ++i) {
        v.moves.push_back(game.moves[(game.next - game.length + i + GameRecordPlies) % GameRecordPlies]);
    }
    std::memcpy(v.bookSide, book.bookGameSide, sizeof v.bookSide);
    v.bookCount[0] = book.bookGameCount[0];
    v.bookCount[1] = book.bookGameCount[1];
    v.bookInUse = book.bookInUse;
    std::memcpy(v.killers, mainSearch().memory.killerMoves, sizeof v.killers);
    std::memcpy(v.history, mainSearch().memory.historyCounts, sizeof v.history);
    return v;
}

void expectSame(const GameView& a, const GameView& b) {
    EXPECT_EQ(a.board.positionKey, b.board.positionKey);
    EXPECT_EQ(a.board.stateFlags, b.board.stateFlags);
    EXPECT_EQ(a.board.plyClock, b.board.plyClock);
    EXPECT_EQ(a.board.sideToMove, b.board.sideToMove);
    EXPECT_EQ(a.board.materialBalance, b.board.materialBalance);
    for (int i = 0; i <= plyIndexOf(a.board.plyClock); ++i) {
        ASSERT_EQ(a.board.keyHistory[i], b.board.keyHistory[i]) << "history " << i;
    }
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(std::memcmp(a.bookSide, b.bookSide, sizeof a.bookSide), 0);
    EXPECT_EQ(a.bookCount[0], b.bookCount[0]);
    EXPECT_EQ(a.bookCount[1], b.bookCount[1]);
    EXPECT_EQ(a.bookInUse, b.bookInUse);
    EXPECT_EQ(std::memcmp(a.killers, b.killers, sizeof a.killers), 0);
    EXPECT_EQ(std::memcmp(a.history, b.history, sizeof a.history), 0);
}

// Ordering memory that a search could have left, so that its upkeep shows.
void fillSearchMemory() {
    for (int i = 0; i < KillerSlots; ++i) mainSearch().memory.killerMoves[i] = 1000 + i;
    for (int i = 0; i < HistorySlots; ++i) mainSearch().memory.historyCounts[i] = i % 7;
}

class GameLineTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("kestrove-gameline-" + std::to_string(seed()));
        fs::create_directories(dir);
        std::ofstream file(dir / "kesbook.pgn", std::ios::binary);
        file << "[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 *\n[White \"Kestrove\"]\n1.d4 d5 2.c4 *\n"
                "[Black \"Kestrove\"]\n1.e4 c5 2.Nf3 *\n";
        file.close();
        startGameLines((dir / "kesbook.pgn").string().c_str(), nullptr);
        searchtest::freshState();
    }
    void TearDown() override {
        startGameLines(nullptr, nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The game a front end builds move by move: the start position (the book as read) or fen
    // (the book games that reach it), then each move played as a game move.
    GameView playedMoveByMove(const char* fen, const std::vector<std::string>& moves) {
        startGameLines((dir / "kesbook.pgn").string().c_str(), nullptr);
        if (fen != nullptr) setUpGameWithBook(fen);
        fillSearchMemory();
        for (const std::string& text : moves) {
            const Move move = support::moveByText(text);
            EXPECT_NE(move, 0) << text;
            playGameMove(move);
        }
        return view();
    }

    fs::path dir;
};

TEST_F(GameLineTest, FenShapes) {
    struct Case {
        const char* fen;
        int fits;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
        {"  rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR   b KQkq e3 0 1 ", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 1},
        {"4k3/8/8/8/8/8/8/4K3 b", 1},
        {"4k3/8/8/8/8/8/8/4K3 w Kq - 12 40", 1},
        {"4k3/8/8/8/8/8/8/4K3", 0},                          // no side to move
        {"4k3/8/8/8/8/8/4K3 w - - 0 1", 0},                  // seven ranks
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", 0},              // nine ranks
        {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", 0},                // a rank of nine squares
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", 0},                // a rank of seven squares
        {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", 0},                // no such piece
        {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w KK - 0 1", 0},               // a right twice
        {"4k3/8/8/8/8/8/8/4K3 w HAha - 0 1", 1},             // rooks' files: the game's rules read them
        {"4k3/8/8/8/8/8/8/4K3 w GKkq - 0 1", 1},
        {"4k3/8/8/8/8/8/8/4K3 w KQkqA - 0 1", 0},            // more rights than there are
        {"4k3/8/8/8/8/8/8/4K3 w KI - 0 1", 0},               // no such file
        {"4k3/8/8/8/8/8/8/4K3 w - e4 0 1", 0},               // no double step lands behind e4
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fenTextFits(c.fen), c.fits) << c.fen;
}

// Set up at once or continued one line after the other, the game is the one played move by move:
// the same position and repetition history, record, book and ordering memory.
TEST_F(GameLineTest, LinesGiveTheGamePlayedMoveByMove) {
    struct Case {
        const char* fen;
        std::vector<std::string> lines;  // the move texts of each line sent, in order
    };
    const char* const Open = "r3k2r/pppq1ppp/2n5/3pp3/3PP3/2N5/PPPQ1PPP/R3K2R w KQkq - 4 9";
    const Case cases[] = {
        {nullptr, {"e2e4 e7e5 g1f3"}},
        {nullptr, {"e2e4", "e2e4 e7e5", "e2e4 e7e5 g1f3 b8c6"}},
        {nullptr, {"", "d2d4 d7d5", "d2d4 d7d5 c2c4"}},
        // A line that leaves the last one is set up afresh: the book is whole again.
        {nullptr, {"e2e4 e7e5", "d2d4 d7d5"}},
        {nullptr, {"e2e4 e7e5 g1f3", "e2e4 e7e5"}},
        {Open, {"e1c1", "e1c1 e8g8 d4e5"}},
        {Open, {"e1g1 e8c8", "e1g1 e8c8 d4e5 d5e4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen != nullptr ? c.fen : "startpos") + " / " + c.lines.back());
        // The lines as a front end sends them before each search; the ordering memory as a
        // search would leave it before the first.
        startGameLines((dir / "kesbook.pgn").string().c_str(), nullptr);
        GameLineRefusal refusal;
        std::vector<std::string> previous;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            if (i == 0) fillSearchMemory();
            ASSERT_EQ(setUpGameLine(c.fen, c.lines[i].c_str(), refusal), GameLineSetUp) << c.lines[i];
        }
        const GameView lines = view();

        // Move by move: each continuation adds its moves to the game, a line that leaves the last
        // one starts again.
        std::vector<std::string> moves;
        GameView byMove{};
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            std::vector<std::string> words;
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, "%s", c.lines[i].c_str());
            for (char* w = std::strtok(buffer, " "); w != nullptr; w = std::strtok(nullptr, " ")) words.push_back(w);
            const bool continues = words.size() >= moves.size() && std::equal(moves.begin(), moves.end(), words.begin());
            if (i == 0 || !continues) {
                const GameView memory = i == 0 ? GameView{} : view();
                byMove = playedMoveByMove(c.fen, {});
                if (i > 0) {  // the ordering memory carries over a new set-up
                    std::memcpy(mainSearch().memory.killerMoves, memory.killers, sizeof memory.killers);
                    std::memcpy(mainSearch().memory.historyCounts, memory.history, sizeof memory.history);
                }
                moves.clear();
            }
            for (std::size_t k = moves.size(); k < words.size(); ++k) {
                playGameMove(support::moveByText(words[k]));
                moves.push_back(words[k]);
            }
            byMove = view();
        }
        expectSame(lines, byMove);
    }
}

TEST_F(GameLineTest, RefusedLinesChangeNothing) {
    struct Case {
        const char* fen;
        const char* moves;
        int status;
        int moveIndex;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e4e5", GameLineIllegalMove, 7, "e4e5"},
        {nullptr, "e2e4 e7e5 g1f3 b8c6 Bc4", GameLineBadMoveText, 5, "Bc4"},
        {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 e8g8", GameLineIllegalMove, 6, "e8g8"},
        {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 verylongmovetext1234", GameLineBadMoveText, 7, "verylongmovetex"},
        {nullptr, "d2d4", GameLineSetUp, 0, ""},  // for contrast: accepted
        {"8/8/8/8/8/8/8/8 w - - 0 1", "", GameLineBadFen, 0, ""},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 x", "", GameLineBadFen, 0, ""},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", GameLineBadMoveText, 1, "a7a8"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2 e8e7 e2e3 e7e6 e3e4 e6e5", GameLineIllegalMove, 6, "e6e5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        startGameLines((dir / "kesbook.pgn").string().c_str(), nullptr);
        GameLineRefusal refusal;
        ASSERT_EQ(setUpGameLine(nullptr, "e2e4 e7e5 g1f3 b8c6", refusal), GameLineSetUp);
        fillSearchMemory();
        const GameView before = view();
        EXPECT_EQ(setUpGameLine(c.fen, c.moves, refusal), c.status);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_EQ(refusal.moveIndex, c.moveIndex);
        EXPECT_STREQ(refusal.text, c.text);
        if (c.status == GameLineSetUp) continue;
        expectSame(view(), before);
        // The line set up last is still the one a continuation must match.
        ASSERT_EQ(setUpGameLine(nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4", refusal), GameLineSetUp);
        EXPECT_EQ(game.length, 5);
    }
}

TEST_F(GameLineTest, TextBeyondTheLimitIsRefused) {
    GameLineRefusal refusal;
    const std::string blanks(GameLineTextSize, ' ');
    const std::string moves = "e2e4" + blanks + "e7e5";
    // Blanks between words do not count, words do.
    EXPECT_EQ(setUpGameLine(nullptr, moves.c_str(), refusal), GameLineSetUp);
    std::string many;
    while (static_cast<int>(many.size()) < GameLineTextSize) many += "g1f3 g8f6 f3g1 f6g8 ";
    EXPECT_EQ(setUpGameLine(nullptr, many.c_str(), refusal), GameLineTooLong);
    EXPECT_EQ(game.length, 2);
}

}  // namespace
