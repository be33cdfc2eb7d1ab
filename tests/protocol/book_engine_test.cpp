// SPDX-License-Identifier: GPL-3.0-or-later
// The engine with a book file in its working directory: it plays book moves at once, without
// searching, while the game follows a book game for its side, and searches once the game leaves
// the book.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One engine move as the statistics line shows it.
struct EngineMove {
    std::string move;
    unsigned long long nodes;
};

class BookEngineTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("kestrove-book-engine-" + std::to_string(seed()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void writeBook(const std::string& content) const {
        std::ofstream file(dir / "kesbook.pgn", std::ios::binary);
        file << content;
    }

    // Runs the engine in the directory with the given input and returns its moves with the node
    // counts of their statistics lines. The engine ends at the end of its input.
    std::vector<EngineMove> runEngine(const std::string& input) const {
        const fs::path inputPath = dir / "input.txt";
        {
            std::ofstream file(inputPath, std::ios::binary);
            file << input;
        }
        const std::string command =
            "cd '" + dir.string() + "' && '" + KESTROVE_ENGINE_PATH + "' < '" + inputPath.string() + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        std::vector<EngineMove> moves;
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot start " << command;
            return moves;
        }
        std::string output;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        EXPECT_EQ(pclose(pipe), 0) << output;

        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t marker = line.find(". ... ");
            unsigned long long nodes = 0;
            if (marker != std::string::npos) {
                moves.push_back({line.substr(marker + 6), ~0ULL});
            } else if (std::sscanf(line.c_str(), "kibitz W: %*d Nodes: %llu", &nodes) == 1 && !moves.empty()) {
                moves.back().nodes = nodes;
            }
        }
        return moves;
    }

    fs::path dir;
};

struct EngineCase {
    const char* name;
    const char* book;
    const char* input;
    // The engine's moves in order: a move text, or "" for a searched move of any text.
    std::vector<const char*> moves;
};

TEST_F(BookEngineTest, PlaysBookMovesAtOnceAndSearchesOutOfBook) {
    const char* const whiteBook = "[White \"Kestrove\"]\n[Black \"Someone\"]\n1.e4 e5 2.Nf3 Nc6 *\n";
    const std::vector<EngineCase> cases = {
        {"book read at start-up, followed", whiteBook, "xboard\npost\ngo\ne7e5\n", {"e2e4", "g1f3"}},
        {"reloaded by new, left after a deviation", whiteBook, "xboard\npost\nnew\nsd 2\ngo\nd7d5\n", {"e2e4", ""}},
        {"no game for the engine's side", whiteBook, "xboard\npost\nnew\nsd 2\ne2e4\n", {""}},
        {"engine as Black", "[Black \"Kestrove\"]\n1.d4 Nf6 2.c4 e6 *\n", "xboard\npost\nnew\nsd 2\nd2d4\nc2c4\n",
         {"g8f6", "e7e6"}},
        {"line played out", "[White \"Kestrove\"]\n1.e4 *\n", "xboard\npost\nnew\nsd 2\ngo\ne7e5\n", {"e2e4", ""}},
        {"set-up position leaves the book", whiteBook,
         "xboard\npost\nnew\nsd 2\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\ngo\n", {""}},
        {"no book file", nullptr, "xboard\npost\nsd 2\ngo\n", {""}},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(dir / "kesbook.pgn", ignored);
        if (c.book != nullptr) writeBook(c.book);
        const std::vector<EngineMove> moves = runEngine(c.input);
        ASSERT_EQ(moves.size(), c.moves.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            SCOPED_TRACE(i);
            const bool fromBook = c.moves[i][0] != '\0';
            if (fromBook) {
                EXPECT_EQ(moves[i].move, c.moves[i]);
                EXPECT_EQ(moves[i].nodes, 0U);
            } else {
                EXPECT_GT(moves[i].nodes, 0U);
                EXPECT_NE(moves[i].nodes, ~0ULL);
            }
        }
    }
}

TEST_F(BookEngineTest, ShippedBookGivesTheFirstMove) {
    const fs::path shipped = fs::path(KESTROVE_SOURCE_DIR) / "kesbook.pgn";
    if (!fs::exists(shipped)) GTEST_SKIP() << "no " << shipped << " in the source tree";
    fs::copy_file(shipped, dir / "kesbook.pgn");
    const std::vector<EngineMove> moves = runEngine("xboard\npost\nnew\ngo\n");
    ASSERT_EQ(moves.size(), 1U);
    EXPECT_EQ(moves[0].nodes, 0U);
    EXPECT_EQ(moves[0].move.size(), 4U);
}

}  // namespace
