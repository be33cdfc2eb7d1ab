// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book: loading book files (well formed and not), following a book game, dropping
// games that no longer match, and the random choice among live games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/book.h"
#include "game/bookdraw.h"
#include "game/game.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// Writes small book texts to a temporary directory, starts a game with each and checks the global
// book and gameBoard that result. Loading fills one slot per game with its moves and the engine's
// side; moves played with playGameMove then drop the games that no longer match, takeBackGameMove
// brings them back, and chooseBookMove picks among the live games of the side to move. Because
// this state is shared, each test loads a book before it looks at anything. Loader reports arrive
// through a callback and are handed back as a LoadOutput.
struct LoadOutput {
    std::string out;
    std::string err;
};

class BookTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The random number in the name keeps test processes that run at the same time out of each
        // other's directory.
        std::random_device seed;
        dir = fs::temp_directory_path() / ("kestrove-book-" + std::to_string(seed()));
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // With an error code the removal reports failure instead of throwing, so a directory that
        // cannot be deleted does not disturb the test results.
        fs::remove_all(dir, ignored);
    }

    // Each call takes a new number, so no earlier fixture is overwritten. Binary mode keeps CR LF
    // and zero bytes exactly as the test wrote them, and the stream is closed when the function
    // returns, before the loader opens the path.
    static std::string writeFixture(const std::string& content) {
        const fs::path path = dir / ("book" + std::to_string(fixtureNumber++) + ".pgn");
        std::ofstream file(path, std::ios::binary);
        file << content;
        return path.string();
    }

    // Loads the text as a book file and returns what the loader printed.
    static LoadOutput load(const std::string& content) { return loadPath(writeFixture(content)); }

    // Starts a new game with the book at path. The loader prints nothing itself; the reports of
    // unresolved texts come back as the xboard dialect prints them.
    static LoadOutput loadPath(const std::string& path) {
        // The reports are static and would otherwise still hold the texts of the load before.
        reports = LoadOutput{};
        const support::Output printed = support::captured([&] { startNewGame(path.c_str(), report); });
        EXPECT_EQ(printed.out, "");
        EXPECT_EQ(printed.err, "");
        return reports;
    }

    // A text that reads as a move but cannot be played is reported on both streams, any other text
    // on out alone: Ke3 gives "Illegal move" and "UNKNOWN COMMAND", zz only the second. It is
    // static because it is passed as a callback without an object, so what it collects must be
    // static too.
    static void report(const char* text, int wellFormed) {
        if (wellFormed) reports.err += std::string("Illegal move: ") + text + "\n";
        reports.out += std::string("UNKNOWN COMMAND: ") + text + "\n";
    }

    static inline LoadOutput reports;
    static inline fs::path dir;
    static inline int fixtureNumber = 0;
};

std::string moveString(Move move) { return support::text(move); }

// A game's book line in coordinate notation, up to its first empty slot.
std::string lineOf(int game) {
    std::string line;
    for (int ply = 0; ply < BookPlies && book.bookMoves[game][ply] != 0; ++ply) {
        if (ply > 0) line += ' ';
        line += moveString(book.bookMoves[game][ply]);
    }
    return line;
}

// Gives the index of the first empty slot, or BookPlies for a full line. In that last case the
// result is no valid index into the game's moves, so only tests with shorter lines may use it as
// one.
int lineLength(int game) {
    int ply = 0;
    while (ply < BookPlies && book.bookMoves[game][ply] != 0) ++ply;
    return ply;
}

// Walks all slots, used or not. Side 2 marks a slot that belongs to neither side, either because
// it is empty or because its game has no engine tag or was dropped.
int gamesWithSide(int side) {
    int count = 0;
    for (int game = 0; game < BookGames; ++game) count += book.bookGameSide[game] == side;
    return count;
}

// The book keeps its live counts apart from the side stored in each slot. Counting the slots again
// shows whether a load, a drop or a take-back changed one without the other.
void expectCountsConsistent() {
    EXPECT_EQ(book.bookGameCount[White], gamesWithSide(White));
    EXPECT_EQ(book.bookGameCount[Black], gamesWithSide(Black));
}

std::uint64_t startKey() {
    // The key is worked out on gameBoard itself, so the position under test is saved first and put
    // back before the return; without that, expectFreshStart would compare the start position with
    // itself.
    const BoardState saved = gameBoard;
    setPosition(gameBoard, StartPositionFen);
    const std::uint64_t key = searchKey(gameBoard);
    gameBoard = saved;
    return key;
}

// After loading, the game is at its start with nothing to take back.
void expectFreshStart() {
    EXPECT_EQ(searchKey(gameBoard), startKey());
    EXPECT_EQ(plyIndexOf(gameBoard.plyClock), 0);
    EXPECT_EQ(gameBoard.sideToMove, White);
    EXPECT_EQ(game.length, 0);
}

// Plays a move text for the side to move as the front end would; the move word is returned.
Move playText(const char* text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    Move move = 0;
    EXPECT_EQ(lookupTextMove(buffer, move), TextLegal) << text;
    // A text that was not resolved leaves the move at 0. The failure is already recorded by then,
    // and 0 must not be played as a move.
    if (move != 0) {
        EXPECT_GE(playGameMove(move), 0) << text;
    }
    return move;
}

// The book move for the side to move, as the think driver would take it.
Move chosen = 0;
std::string bookChoice() {
    // The move is kept in chosen so that the caller can play exactly the one it compared. Asking
    // the book a second time could draw another game.
    chosen = chooseBookMove();
    return chosen == 0 ? "" : moveString(chosen);
}

// Every stored line must be a legal game from the start position: each slot resolves again to the
// same move word from its coordinate text.
void expectLinesLegal() {
    // Setting up a position takes the book out of use, even for the start position. The flag is
    // therefore saved here and restored at the end, so that callers can still check what the load
    // left in it.
    const int inUse = book.bookInUse;
    for (int g = 0; g < BookGames; ++g) {
        if (book.bookMoves[g][0] == 0) continue;
        setUpGame(StartPositionFen);
        for (int ply = 0; ply < BookPlies && book.bookMoves[g][ply] != 0; ++ply) {
            char text[64];
            moveText(book.bookMoves[g][ply], text);
            Move replayed = 0;
            EXPECT_EQ(lookupTextMove(text, replayed), TextLegal) << "game " << g << " ply " << ply;
            EXPECT_EQ(replayed, book.bookMoves[g][ply]) << "game " << g << " ply " << ply;
            // After a mismatch the remaining moves belong to a different position, and each of
            // them would fail for the same cause.
            if (replayed != book.bookMoves[g][ply]) break;
            playGameMove(replayed);
        }
    }
    setUpGame(StartPositionFen);
    book.bookInUse = inUse;
}

const char* const OneWhiteGame = "[Event \"Test\"]\n[White \"Kestrove\"]\n[Black \"Someone\"]\n1.e4 e5 2.Nf3 *\n";

// The side is White, Black, or 2 when no tag names the engine; line is what slot 0 must hold in
// coordinate notation. An untagged game is still stored with its moves, but counts for neither
// side.
struct TaggedCase {
    const char* name;
    const char* file;
    int side;
    const char* line;
};

TEST_F(BookTest, TagsDecideTheSideAndLinesAreReplayed) {
    const std::vector<TaggedCase> cases = {
        {"engine as White", OneWhiteGame, White, "e2e4 e7e5 g1f3"},
        {"engine as Black, with a version", "[White \"Other\"]\n[Black \"Kestrove 5.2.1\"]\n1.d4 Nf6 2.c4 e6 *\n",
         Black, "d2d4 g8f6 c2c4 e7e6"},
        {"another tag naming the engine", "[Annotator \"Kestrove\"]\n1.c4 e5 *\n", White, "c2c4 e7e5"},
        {"no engine tag", "[White \"Other\"]\n[Black \"Someone\"]\n1.e4 c5 *\n", 2, "e2e4 c7c5"},
        {"name without its quote", "[White Kestrove]\n1.e4 c5 *\n", 2, "e2e4 c7c5"},
        {"name not at the start", "[White \"The Kestrove\"]\n1.e4 c5 *\n", 2, "e2e4 c7c5"},
        {"line ends with CR LF", "[White \"Kestrove\"]\r\n1.e4 e5 2.Nf3 *\r\n", White, "e2e4 e7e5 g1f3"},
        {"runs of blanks and tabs", "[White \"Kestrove\"]\n1.e4      e5\t2.Nf3   Nc6\t\t3.Bb5  a6 *\n", White,
         "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"},
        {"castling, captures, checks, coordinates",
         "[Black \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.O-O Nf6 5.d4 exd4 6.Bxf7+ Kxf7 7.g1h1 d6 *\n", Black,
         "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d4 e5d4 c4f7 e8f7 g1h1 d7d6"},
        {"game ends without a result", "[White \"Kestrove\"]\n1.e4 e5 2.Nf3\n", White, "e2e4 e7e5 g1f3"},
        // A line that ends the game is replayed like any other: nothing is announced.
        {"game ends in mate", "[Black \"Kestrove\"]\n1.f3 e5 2.g4 Qh4# 0-1\n", Black, "f2f3 e7e5 g2g4 d8h4"},
    };
    for (const TaggedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadOutput output = load(c.file);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(book.bookGameSide[0], c.side);
        // The cases share slot 0, and some lines follow longer ones: the three plies of the game
        // without a result come after the fourteen of the castling game. An exact match therefore
        // also shows that a load leaves no moves of the book before.
        EXPECT_EQ(lineOf(0), c.line);
        EXPECT_EQ(book.bookMoves[0][lineLength(0)], 0);
        EXPECT_EQ(book.bookGameSide[1], 2);
        // A game without a side cannot be chosen, so a book that holds nothing else is not in use.
        EXPECT_EQ(book.bookInUse, c.side != 2 ? 1 : 0);
        expectCountsConsistent();
        expectFreshStart();
    }
}

// stillLive, 1 or 0, serves as the expected count of White games and also decides whether slot 0
// keeps its side or becomes 2. The next text is empty when the book has no move to offer.
struct FollowCase {
    const char* reply;
    int stillLive;
    const char* next;
};

TEST_F(BookTest, EngineAsWhiteFollowsTheGameUntilTheOpponentDeviates) {
    const std::vector<FollowCase> cases = {
        {"e7e5", 1, "g1f3"},
        {"e5", 1, "g1f3"},
        {"d7d5", 0, ""},
        {"c5", 0, ""},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.reply);
        // The book is loaded anew for each reply, because a reply that leaves the line drops the
        // only game. Replies come in coordinate and in short form to show that the notation makes
        // no difference to the match.
        load(OneWhiteGame);
        ASSERT_EQ(bookChoice(), "e2e4");
        EXPECT_EQ(playGameMove(chosen), 0);
        EXPECT_EQ(book.bookGameCount[White], 1);
        playText(c.reply);
        EXPECT_EQ(book.bookGameCount[White], c.stillLive);
        EXPECT_EQ(book.bookGameSide[0], c.stillLive ? White : 2);
        EXPECT_EQ(bookChoice(), c.next);
        expectCountsConsistent();
    }
}

TEST_F(BookTest, GameIsDroppedOnceItsLineIsPlayedOut) {
    load(OneWhiteGame);
    ASSERT_EQ(bookChoice(), "e2e4");
    playGameMove(chosen);
    playText("e7e5");
    ASSERT_EQ(bookChoice(), "g1f3");
    playGameMove(chosen);
    // After 2.Nf3 the next slot of the line is empty, so the game is dropped by its own last move
    // and not only when the book is asked again.
    EXPECT_EQ(book.bookGameCount[White], 0);
    EXPECT_EQ(book.bookGameSide[0], 2);
}

TEST_F(BookTest, EngineAsBlackFindsNoGameInAWhiteBook) {
    load(OneWhiteGame);
    playText("e2e4");
    EXPECT_EQ(book.bookInUse, 1);
    EXPECT_EQ(book.bookGameCount[White], 1);  // still matches, but it is not the engine's side to move
    EXPECT_EQ(book.bookGameCount[Black], 0);
    EXPECT_EQ(bookChoice(), "");
}

// With one ply in the line, White's first move is also the last one. The game must go at that move
// whichever side the engine has, although with Black the engine has not moved yet.
TEST_F(BookTest, LineEndingAfterWhitesFirstMoveIsDroppedByThatMove) {
    for (int engineWhite = 0; engineWhite <= 1; ++engineWhite) {
        SCOPED_TRACE(engineWhite);
        load(engineWhite ? "[White \"Kestrove\"]\n1.e4 *\n" : "[Black \"Kestrove\"]\n1.e4 *\n");
        EXPECT_EQ(lineOf(0), "e2e4");
        EXPECT_EQ(book.bookMoves[0][1], 0);
        const int side = engineWhite ? White : Black;
        EXPECT_EQ(book.bookGameCount[side], 1);
        playText("e2e4");
        EXPECT_EQ(book.bookGameCount[side], 0);
        EXPECT_EQ(book.bookGameSide[0], 2);
    }
}

TEST_F(BookTest, LongGameKeepsItsFirst32PliesAndIsDroppedAfterThem) {
    const LoadOutput output = load(
        "[White \"Kestrove\"]\n"
        "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O 9.h3 Nb8 10.d4 Nbd7 "
        "11.Nbd2 Bb7 12.Bc2 Re8 13.Nf1 Bf8 14.Ng3 g6 15.a4 c5 16.d5 c4 17.Bg5 h6 18.Be3 Nc5 19.Qd2 h5 "
        "20.Bg5 Be7 *\n"
        "[Black \"Kestrove\"]\n1.e4 e5 *\n");
    EXPECT_EQ(output.out, "");
    ASSERT_EQ(lineLength(0), BookPlies);
    // The text lists 40 plies, of which the first 32 are kept. Counted from 0, ply 30 is White's
    // 16th move, d5, and ply 31 is Black's reply c4; everything from 17.Bg5 on is left out.
    EXPECT_EQ(moveString(book.bookMoves[0][BookPlies - 2]), "d4d5");
    EXPECT_EQ(moveString(book.bookMoves[0][BookPlies - 1]), "c5c4");
    expectFreshStart();

    for (int ply = 0; ply < BookPlies; ++ply) {
        SCOPED_TRACE(ply);
        // The game has to be live before each ply, the last one included, so the zero count after
        // the loop can only come from playing ply 31. On even plies White is to move, and with a
        // single live game the draw has no other choice.
        ASSERT_EQ(book.bookGameCount[White], 1);
        if (ply % 2 == 0) {
            ASSERT_EQ(chooseBookMove(), book.bookMoves[0][ply]);
        }
        EXPECT_EQ(playGameMove(book.bookMoves[0][ply]), 0);
    }
    EXPECT_EQ(book.bookGameCount[White], 0);
    EXPECT_EQ(book.bookGameSide[0], 2);
}

// After a take-back the book holds again the games that fit the moves that stand, also those a
// move now taken back had dropped, within the plies the book keeps and only for a game from the
// start position.
TEST_F(BookTest, TakingMovesBackFollowsTheBookAgain) {
    const char* const twoGames = "[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 *\n[Black \"Kestrove\"]\n1.d4 Nf6 2.c4 *\n";
    const char* const longGame =
        "[White \"Kestrove\"]\n"
        "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O 9.h3 Nb8 10.d4 Nbd7 "
        "11.Nbd2 Bb7 12.Bc2 Re8 13.Nf1 Bf8 14.Ng3 g6 15.a4 c5 16.d5 c4 17.Bg5 h6 *\n";
    // These are the 32 kept plies, so g1h2 in the cases is ply 33. One take-back leaves all 32
    // played and the game still dropped. Two leave 31, and the game is live again with Black to
    // move. Three leave 30, and White's book move is d4d5.
    const std::string longLine =
        "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7 "
        "b1d2 c8b7 b3c2 f8e8 d2f1 e7f8 f1g3 g7g6 a2a4 c7c5 d4d5 c5c4";
    struct Case {
        const char* name;
        const char* file;
        const char* fen;  // "" for a new game
        std::string moves;
        int takeBacks;
        int white;  // games left for each side; -1 for a book that is off, whatever it holds
        int black;
        const char* next;  // the book's choice for the side to move afterwards, "" for none
    };
    const std::vector<Case> cases = {
        {"back to a move the opponent left the book after", twoGames, "", "e2e4 c7c5", 1, 1, 0, ""},
        {"back into the book for the engine's move", twoGames, "", "e2e4 c7c5 g1f3", 2, 1, 0, ""},
        {"back to the start: every game again", twoGames, "", "e2e4 c7c5", 2, 1, 1, "e2e4"},
        {"a line played out", twoGames, "", "d2d4 g8f6 c2c4 e7e6", 1, 0, 0, ""},
        {"back before the end of a line", twoGames, "", "d2d4 g8f6 c2c4 e7e6", 2, 0, 1, ""},
        {"dropped after its last kept ply, back to it", longGame, "", longLine + " g1h2", 1, 0, 0, ""},
        {"back within its kept plies", longGame, "", longLine + " g1h2", 2, 1, 0, ""},
        {"back to its last kept ply", longGame, "", longLine + " g1h2", 3, 1, 0, "d4d5"},
        {"a set-up position stays out of the book", twoGames, StartPositionFen, "e2e4 c7c5", 2, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.file);
        // This comes after the load, so the games are in their slots but the game no longer began
        // as a new one. Its position equals the normal start, which shows that the way the game
        // was started counts and not the position.
        if (c.fen[0] != '\0') setUpGame(c.fen);
        std::istringstream words(c.moves);
        for (std::string m; words >> m;) playText(m.c_str());
        for (int i = 0; i < c.takeBacks; ++i) ASSERT_EQ(takeBackGameMove(), 1);
        // A book that is off has -1 for both sides, which makes -2 and expects 0, the same as a
        // book with no live game left. The counts are compared only when the book is in use.
        EXPECT_EQ(book.bookInUse, c.white + c.black > 0 ? 1 : 0);
        if (!book.bookInUse) continue;
        EXPECT_EQ(book.bookGameCount[White], c.white);
        EXPECT_EQ(book.bookGameCount[Black], c.black);
        expectCountsConsistent();
        if (book.bookGameCount[gameBoard.sideToMove] > 0) {
            EXPECT_EQ(bookChoice(), c.next);
        } else {
            // The side to move has no live game here, so the case must not name a move either;
            // this keeps the table consistent with itself.
            EXPECT_STREQ("", c.next);
        }
    }
}

TEST_F(BookTest, EachOfTwoLiveGamesIsChosen) {
    load("[White \"Kestrove\"]\n1.e4 e5 *\n"
         "[Black \"Kestrove\"]\n1.c4 c5 *\n"
         "[White \"Kestrove\"]\n1.d4 d5 *\n");
    ASSERT_EQ(book.bookGameCount[White], 2);
    // A fixed seed makes the 400 draws the same on each run, so the bounds below cannot fail by
    // chance. The Black game between the two White ones must not be drawn, which the sum of both
    // counts shows.
    seedBookDraw(bookDraw, 20240611);
    int e4 = 0;
    int d4 = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        const std::string choice = bookChoice();
        e4 += choice == "e2e4";
        d4 += choice == "d2d4";
    }
    EXPECT_EQ(e4 + d4, draws);
    // Equal chances: each near half of the draws (a spread of about 10 either way is expected).
    EXPECT_GT(e4, draws / 4);
    EXPECT_GT(d4, draws / 4);
}

// The k-th choice after a seed takes the live game numbered (k-th number mod live games) among the
// side's games in slot order, whatever other games lie between them.
TEST_F(BookTest, TheDrawNumbersPickTheGameInSlotOrder) {
    load("[White \"Kestrove\"]\n1.e4 e5 *\n"
         "[Black \"Kestrove\"]\n1.c4 c5 *\n"
         "[White \"Kestrove\"]\n1.d4 d5 *\n"
         "[White \"Other\"]\n1.b3 b6 *\n"
         "[White \"Kestrove\"]\n1.Nf3 Nf6 *\n");
    ASSERT_EQ(book.bookGameCount[White], 3);
    // White's games lie in slots 0, 2 and 4, with a Black game and an untagged one between them.
    // The draw has to pass over those two without counting them.
    const std::vector<std::string> whiteGames = {"e2e4", "d2d4", "g1f3"};
    for (const std::uint32_t seed : {1u, 12345u, 1718000000u}) {
        SCOPED_TRACE(seed);
        // The reference starts from the same seed as the book's own generator and advances by one
        // number per choice. The two stay in step only if chooseBookMove takes exactly one number
        // each time. No move is played in between, so the same three games are live throughout.
        BookDraw reference;
        seedBookDraw(reference, seed);
        seedBookDraw(bookDraw, seed);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(bookChoice(), whiteGames[nextBookDraw(reference) % 3]) << "choice " << k;
        }
    }
    // The numbers after seed 1 are 41, 18467, 6334, 26500, 19169, 15724, 11478: games 2 2 1 1 2 1 0.
    seedBookDraw(bookDraw, 1);
    std::string picks;
    for (int k = 0; k < 7; ++k) picks += bookChoice() + " ";
    EXPECT_EQ(picks, "g1f3 g1f3 d2d4 d2d4 g1f3 d2d4 e2e4 ");
}

// A position set up without its moves (a FEN text) is looked up in the book games: those that
// reach it answer for the side the engine played in them, whatever move order led there, whatever
// the move number says, and with or without an en-passant target that no capture can use.
const char* const PositionBook =
    "[White \"Kestrove\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 *\n"
    "[Black \"Kestrove\"]\n1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 *\n"
    "[Black \"Kestrove\"]\n1.c4 Nf6 2.d4 g6 3.Nc3 Bg7 *\n"
    "[Black \"Kestrove\"]\n1.e4 c5 2.Nf3 d6 *\n"
    "[White \"Kestrove\"]\n1.e4 Nf6 2.e5 d5 3.exd6 *\n"
    "[White \"Other\"]\n1.b3 e5 2.Bb2 *\n";

TEST_F(BookTest, APositionSetUpFindsTheBookGamesThatReachIt) {
    struct Case {
        const char* name;
        const char* fen;
        int white;  // live games in which the engine played White, and Black
        int black;
        std::vector<std::string> choices;  // the book's moves for the side to move; empty: none
    };
    const Case cases[] = {
        {"1. e4, en passant written", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 2, 1, {"c7c5"}},
        {"1. e4, en passant left out", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 2, 1, {"c7c5"}},
        {"two move orders", "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2", 0, 2, {"e7e6", "g7g6"}},
        {"a move number that is not the game's", "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 1", 0, 2,
         {"e7e6", "g7g6"}},
        {"a few moves in", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0, {"f1b5"}},
        {"the engine's game as White, Black to move", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
         1, 0, {}},
        {"the engine's game as Black, White to move", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", 0, 1, {}},
        {"an en-passant capture the game has", "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 1, 0,
         {"e5d6"}},
        {"the same placement without it", "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", 0, 0, {}},
        {"other castling rights", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kkq - 0 1", 0, 0, {}},
        {"a game of a player that is not the engine", "rnbqkbnr/pppppppp/8/8/8/1P6/P1PPPPPP/RNBQKBNR b KQkq - 0 1", 0, 0, {}},
        {"a position no book game reaches", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, {}},
        {"the start position", StartPositionFen, 2, 3, {"e2e4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(PositionBook);
        ASSERT_EQ(setUpGameWithBook(c.fen), 1);
        EXPECT_EQ(book.bookGameCount[White], c.white);
        EXPECT_EQ(book.bookGameCount[Black], c.black);
        EXPECT_EQ(book.bookInUse, c.white + c.black > 0 ? 1 : 0);
        expectCountsConsistent();
        std::vector<std::string> seen;
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
            seedBookDraw(bookDraw, seed);
            const std::string choice = bookChoice();
            if (!choice.empty() && std::find(seen.begin(), seen.end(), choice) == seen.end()) seen.push_back(choice);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.choices);
        // A position set up as the classic dialect does never asks the book.
        setUpGame(c.fen);
        EXPECT_EQ(book.bookInUse, 0);
    }
}

// From a position found in the book, the game follows its book games move by move, at the ply they
// have it even when the move number says otherwise, and a take-back looks the position up again.
TEST_F(BookTest, TheBookFollowsTheGameFromAPositionSetUp) {
    for (const char* fen : {"rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2",
                            "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 30"}) {
        SCOPED_TRACE(fen);
        load(PositionBook);
        ASSERT_EQ(setUpGameWithBook(fen), 1);
        playText("e7e6");
        EXPECT_EQ(book.bookGameCount[Black], 1);
        playText("b1c3");
        EXPECT_EQ(bookChoice(), "f8b4");
        playText("f8b4");
        playText("a2a3");  // out of the book's line
        EXPECT_EQ(book.bookGameCount[Black], 0);
        // Back to the position after 3. Nc3, where the game stood in the book.
        ASSERT_EQ(takeBackGameMoves(2), 1);
        EXPECT_EQ(book.bookInUse, 1);
        EXPECT_EQ(bookChoice(), "f8b4");
    }
    startNewGame(nullptr, nullptr);
}

// Each of the games that reach a position set up is chosen with an equal chance, with the numbers
// the book always draws.
TEST_F(BookTest, EachGameThatReachesAPositionSetUpIsChosen) {
    load(PositionBook);
    ASSERT_EQ(setUpGameWithBook("rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2"), 1);
    ASSERT_EQ(book.bookGameCount[Black], 2);
    BookDraw reference;
    seedBookDraw(reference, 1718000000u);
    seedBookDraw(bookDraw, 1718000000u);
    int e6 = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        const std::string choice = bookChoice();
        EXPECT_EQ(choice, nextBookDraw(reference) % 2 == 0 ? "e7e6" : "g7g6");
        e6 += choice == "e7e6";
    }
    EXPECT_GT(e6, draws / 4);
    EXPECT_LT(e6, draws * 3 / 4);
}

TEST_F(BookTest, OnlyThe1024FirstMoveLinesAreRead) {
    struct Case {
        const char* name;
        const char* first1024;
        int expectedWhite;
    };
    const std::vector<Case> cases = {
        {"tagged", "[White \"Kestrove\"]\n1.e4 e5 *\n", BookGames},
        {"untagged lines use up the slots", "[White \"Other\"]\n1.e4 e5 *\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        // The copies fill every slot, and the 1.d4 game after them finds none free. With untagged
        // copies the slots are used up although no game is live, so the White count stays 0 and
        // the book is not in use.
        for (int game = 0; game < BookGames; ++game) file += c.first1024;
        file += "[White \"Kestrove\"]\n1.d4 d5 *\n";
        const LoadOutput output = load(file);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(book.bookGameCount[White], c.expectedWhite);
        EXPECT_EQ(book.bookGameCount[Black], 0);
        EXPECT_EQ(lineOf(BookGames - 1), "e2e4 e7e5");
        EXPECT_EQ(book.bookInUse, c.expectedWhite > 0 ? 1 : 0);
        expectCountsConsistent();
    }
}

// out and err hold the complete text expected from the reports, so an empty string means that the
// line ended without one.
struct LineEndCase {
    const char* name;
    const char* moves;
    const char* line;
    const char* out;
    const char* err;
};

// Where a move line stops, and what the loader reports on the way.
TEST_F(BookTest, MoveLineEndsAtResultsAndAtTheFirstFailedMove) {
    // A result in White's place ends the line silently, but in Black's place it is tried as a move
    // and reported, as with 1-0 after 2.Nf3. A number with nothing glued to it also ends the line,
    // so "1. e4 e5" stores no move at all. After a failed move the rest is not tried: Nc6 would
    // resolve after the failed Ke3, yet it is not stored.
    const std::vector<LineEndCase> cases = {
        {"number with nothing glued to it", "1. e4 e5 *", "", "", ""},
        {"second number with nothing glued", "1.e4 e5 2. Nf3 Nc6 *", "e2e4 e7e5", "", ""},
        {"result as a first token", "1.e4 e5 1-0", "e2e4 e7e5", "", ""},
        {"draw result as a first token", "1.e4 e5 2.Nf3 Nc6 1/2-1/2", "e2e4 e7e5 g1f3 b8c6", "", ""},
        {"zero-led result", "1.e4 e5 0-1", "e2e4 e7e5", "", ""},
        {"Black's move numbered", "1...e5 *", "", "", ""},
        {"result in Black's place", "1.e4 e5 2.Nf3 1-0", "e2e4 e7e5 g1f3", "UNKNOWN COMMAND: 1-0\n", ""},
        {"White move fails before a Black move that would resolve", "1.e4 e5 2.Ke3 Nc6 3.Nf3 Nf6 *", "e2e4 e7e5",
         "UNKNOWN COMMAND: Ke3\n", "Illegal move: Ke3\n"},
        {"Black move fails", "1.e4 Ke7 2.Nf3 Nc6 *", "e2e4", "UNKNOWN COMMAND: Ke7\n", "Illegal move: Ke7\n"},
        {"text that is no move", "1.e4 zz 2.Nf3 Nc6 *", "e2e4", "UNKNOWN COMMAND: zz\n", ""},
        {"castling not yet possible", "1.O-O e5 *", "", "UNKNOWN COMMAND: Kg1\n", "Illegal move: Kg1\n"},
    };
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A second game follows each case, so that a line which stops early is also checked for
        // its effect on the one after it.
        const LoadOutput output =
            load(std::string("[White \"Kestrove\"]\n") + c.moves + "\n[Black \"Kestrove\"]\n1.d4 d5 *\n");
        EXPECT_EQ(lineOf(0), c.line);
        EXPECT_EQ(book.bookMoves[0][lineLength(0)], 0);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, c.err);
        // The next game is read from its own start, whatever the line before did.
        EXPECT_EQ(lineOf(1), "d2d4 d7d5");
        EXPECT_EQ(book.bookGameSide[0], White);
        EXPECT_EQ(book.bookGameSide[1], Black);
        expectCountsConsistent();
        expectFreshStart();
    }
}

TEST_F(BookTest, GameWithoutAFirstMoveGivesNoBookMove) {
    // The tag makes this a live White game although its line is empty. A count above zero
    // therefore does not promise a move: chooseBookMove can still return 0.
    load("[White \"Kestrove\"]\n1. e4 e5 *\n");
    EXPECT_EQ(book.bookGameCount[White], 1);
    EXPECT_EQ(bookChoice(), "");
    // Whatever is played first, the game no longer matches.
    playText("e2e4");
    EXPECT_EQ(book.bookGameCount[White], 0);
}

// A slot is filled by a move line, not by tags. The last tag has no move line after it, so slot 1
// keeps side 2, and Black's count is still 0 after a move has been played.
TEST_F(BookTest, TagsAfterTheLastMoveLineMakeNoGame) {
    load("[White \"Kestrove\"]\n1.e4 e5 *\n[Black \"Kestrove\"]\n");
    EXPECT_EQ(book.bookGameSide[1], 2);
    EXPECT_EQ(book.bookGameCount[Black], 0);
    playText("e2e4");
    EXPECT_EQ(book.bookGameCount[White], 1);
    EXPECT_EQ(book.bookGameCount[Black], 0);
    expectCountsConsistent();
}

// The file is a std::string because one case contains a zero byte, at which a plain character
// pointer would end.
struct OversizeCase {
    const char* name;
    std::string file;
    const char* line0;
    const char* line1;
    std::string out;
};

TEST_F(BookTest, OverlongLinesAndTokensStayWithinTheirLimits) {
    const std::string tag = "[White \"Kestrove\"]\n";
    const std::string next = "[Black \"Kestrove\"]\n1.c4 c5 *\n";
    // Fills the text with blanks up to an exact width, so that whatever is appended starts at a
    // known column. The text must not be longer than the width, or its end would be cut off.
    auto padTo = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    // The token "8.O-O-O" has 7 characters. Placed after 249 it would end at 256, and the 254
    // allowed cut it to "8.O-O"; after 247 it ends at exactly 254 and is kept. The long White
    // token is split after 63 characters, "1.e4" and 59 plus signs, which still reads as e2e4; the
    // other 41 are then tried as Black's move and reported. The case with a zero byte gives its
    // length, 17, since the constructor would otherwise stop at that byte.
    const std::vector<OversizeCase> cases = {
        // The part beyond 254 characters is neither read nor taken for a line of its own.
        {"rest of a long line is skipped", tag + padTo("1.e4 e5 2.Nf3 Nc6", 254) + "1.d4 d5 *\n" + next,
         "e2e4 e7e5 g1f3 b8c6", "c2c4 c7c5", ""},
        {"long line of blanks", tag + "1.e4 e5" + std::string(1000, ' ') + "2.Nf3 *\n" + next, "e2e4 e7e5",
         "c2c4 c7c5", ""},
        // "8.O-O-O" cut after 254 characters would read as short castling.
        {"token cut by the line limit is dropped",
         tag + padTo("1.d4 d5 2.Nc3 Nc6 3.Bf4 Bf5 4.Qd2 Qd7 5.e3 e6 6.Nf3 Nf6 7.Be2 Be7", 249) + "8.O-O-O O-O-O *\n" +
             next,
         "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e2e3 e7e6 g1f3 g8f6 f1e2 f8e7", "c2c4 c7c5", ""},
        {"token ending at the line limit is kept",
         tag + padTo("1.d4 d5 2.Nc3 Nc6 3.Bf4 Bf5 4.Qd2 Qd7 5.e3 e6 6.Nf3 Nf6 7.Be2 Be7", 247) + "8.O-O-O O-O-O *\n" +
             next,
         "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e2e3 e7e6 g1f3 g8f6 f1e2 f8e7 e1c1", "c2c4 c7c5", ""},
        {"long tag line", "[White \"Kestrove" + std::string(400, 'x') + "\"]\n1.e4 *\n" + next, "e2e4", "c2c4 c7c5",
         ""},
        // A token longer than 63 characters is read in pieces of at most 63.
        {"long Black token", tag + "1.e4 " + std::string(200, 'a') + " 2.Nf3 *\n" + next, "e2e4", "c2c4 c7c5",
         "UNKNOWN COMMAND: " + std::string(63, 'a') + "\n"},
        {"long White token", tag + "1.e4" + std::string(100, '+') + " e5 *\n" + next, "e2e4", "c2c4 c7c5",
         "UNKNOWN COMMAND: " + std::string(41, '+') + "\n"},
        {"zero byte ends the line's text", tag + std::string("1.e4 e5\0 2.Nf3 *\n", 17) + next, "e2e4 e7e5",
         "c2c4 c7c5", ""},
    };
    for (const OversizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadOutput output = load(c.file);
        EXPECT_EQ(lineOf(0), c.line0);
        EXPECT_EQ(lineOf(1), c.line1);
        EXPECT_EQ(book.bookGameSide[0], White);
        EXPECT_EQ(book.bookGameSide[1], Black);
        // A third game here would mean that the cut-off part of a long line had been read as a
        // line of its own.
        EXPECT_EQ(lineOf(2), "");
        EXPECT_EQ(output.out, c.out);
        expectCountsConsistent();
        expectFreshStart();
    }
}

TEST_F(BookTest, BinaryJunkLoadsWithoutHarm) {
    // Pieces of real book text mixed with arbitrary bytes, so that junk reaches the tag reader and
    // the move parser in many states.
    const std::vector<std::string> pieces = {
        "[White ", "[Black ", "\"Kestrove\"]", "\"Kestrove 5\"]", "\n", "\r\n", " ", "\t", "1.e4", "1.d4", "1.",
        "2.Nf3", "3.Bb5", "e5", "d5", "Nc6", "Nf6", "exd5", "O-O", "O-O-O", "e8=Q", "Qxf7#", "*", "1-0", "1/2-1/2",
        "10.", "1", "[", std::string(70, 'N'), std::string(300, ' '), std::string(1, '\0')};
    // The fixed seed gives the same junk on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    int gamesRead = 0;
    int pliesRead = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::string junk;
        while (junk.size() < 30000) {
            const auto value = static_cast<unsigned>(random());
            // About one time in three a single arbitrary byte is added, otherwise one of the
            // pieces. The byte or the piece comes from the bits above the lowest eight.
            if (value % 3 == 0) {
                junk += static_cast<char>(value >> 8);
            } else {
                junk += pieces[(value >> 8) % pieces.size()];
            }
        }
        load(junk);
        expectCountsConsistent();
        expectLinesLegal();
        // This relies on expectLinesLegal having put the flag back after its replays.
        EXPECT_EQ(book.bookInUse, book.bookGameCount[White] + book.bookGameCount[Black] > 0 ? 1 : 0);
        expectFreshStart();
        gamesRead += book.bookGameCount[White] + book.bookGameCount[Black];
        for (int game = 0; game < BookGames; ++game) pliesRead += lineLength(game);
    }
    // The junk must have reached the parser, or this test shows nothing.
    EXPECT_GT(gamesRead, 0);
    EXPECT_GT(pliesRead, 0);
}

TEST_F(BookTest, UnreadableFileLeavesTheBookEmpty) {
    // The first path names no file, the second exists but is a directory.
    const std::vector<std::string> paths = {(dir / "no-such-book.pgn").string(), dir.string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A good book and a different position come first, so the checks below show that a failed
        // load removes the old games and returns the board to the start, and does not merely leave
        // things as they were.
        load(OneWhiteGame);
        ASSERT_EQ(book.bookInUse, 1);
        setUpGame("8/8/8/8/8/8/8/K6k b - - 0 40");
        const LoadOutput output = loadPath(path);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(book.bookInUse, 0);
        EXPECT_EQ(book.bookGameCount[White], 0);
        EXPECT_EQ(book.bookGameCount[Black], 0);
        EXPECT_EQ(gamesWithSide(White) + gamesWithSide(Black), 0);
        EXPECT_EQ(lineOf(0), "");
        expectFreshStart();
    }
}

// The plies a move line lists, counted independently of the loader: "N.move" and the reply
// that follows it, until a result, "*" or the end of the line; at most the plies the book keeps.
int pliesListed(const std::string& line) {
    std::istringstream tokens(line);
    std::string token;
    int plies = 0;
    while (plies < BookPlies && tokens >> token) {
        const bool isResult = token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
        if (isResult) break;
        // Even plies are White's and need a move glued to the number. In "1.e4 e5 2. Nf3" the
        // first two tokens count, then "2." has nothing after its dot and the count ends at 2.
        if (plies % 2 == 0) {
            const std::size_t dot = token.find('.');
            if (dot == std::string::npos || dot + 1 == token.size()) break;
        }
        ++plies;
    }
    return plies;
}

TEST_F(BookTest, ShippedBookLoadsInFull) {
    const fs::path path = fs::path(KESTROVE_SOURCE_DIR) / "kesbook.pgn";
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path << " in the source tree";

    std::vector<int> expected;
    std::ifstream file(path);
    std::string line;
    // The list stops at the number of slots, since games beyond that are not loaded and would have
    // nothing to be compared with.
    while (std::getline(file, line) && expected.size() < static_cast<std::size_t>(BookGames)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line that begins with 1 is taken for a game's move line; tag lines begin with a
        // bracket.
        if (!line.empty() && line[0] == '1') expected.push_back(pliesListed(line));
    }
    // With no games found the loop below would check nothing and still pass.
    ASSERT_FALSE(expected.empty());

    const LoadOutput output = loadPath(path.string());
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "");
    for (std::size_t game = 0; game < expected.size(); ++game) {
        SCOPED_TRACE(game);
        EXPECT_GT(expected[game], 0);
        // Games are compared slot by slot in file order, so a line cut short by a move that does
        // not resolve shows up under its own number.
        EXPECT_EQ(lineLength(static_cast<int>(game)), expected[game]);
        EXPECT_NE(book.bookGameSide[game], 2) << "no engine tag";
    }
    // Each game has an engine tag, so the two sides together must account for all of them.
    EXPECT_EQ(book.bookGameCount[White] + book.bookGameCount[Black], static_cast<int>(expected.size()));
    EXPECT_EQ(book.bookInUse, 1);
    expectFreshStart();
}

}  // namespace
