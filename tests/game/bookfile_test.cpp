// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "game/bookfile.h"

namespace {

namespace fs = std::filesystem;

// Checks two steps of finding the book: turning the program's path and a relative data folder into
// a book path, and choosing among the book files that exist. The first step is tested as plain
// text from a table, with no files on disk. The second needs real files, so a fixture builds a
// scratch tree, each test writes the books it wants there, and then asks for a choice. The
// expected order is the given file, the working directory, the installed book, then none.
struct PathCase {
    const char* program;
    const char* dataFolder;
    const char* book;  // "" when there is none
};

// In the first row the program's name is dropped, leaving /usr/games; ".." removes games, and
// share/kestrove and the book's name are added. Rows with a drive letter expect backslashes
// throughout, even though the data folder is written with slashes.
const PathCase pathCases[] = {
    {"/usr/games/kestrove2", "../share/kestrove", "/usr/share/kestrove/kesbook.pgn"},
    {"/opt/chess/bin/kestrove2", "../share/kestrove", "/opt/chess/share/kestrove/kesbook.pgn"},
    {"/usr/local/games/kestrove2", "../share/kestrove/", "/usr/local/share/kestrove/kesbook.pgn"},
    {"/prefix/lib/kestrove/kestrove2", "../../share/kestrove", "/prefix/share/kestrove/kesbook.pgn"},
    {"/usr/games/kestrove2", "./data", "/usr/games/data/kesbook.pgn"},
    {"/usr/games/kestrove2", "", "/usr/games/kesbook.pgn"},
    // ".." above the root stays at the root.
    {"/kestrove2", "../share/kestrove", "/share/kestrove/kesbook.pgn"},
    {"/games/kestrove2", "../../../share", "/share/kesbook.pgn"},
    {"C:\\Chess\\Kestrove\\bin\\kestrove2.exe", "../share/kestrove", "C:\\Chess\\Kestrove\\share\\kestrove\\kesbook.pgn"},
    {"C:\\kestrove.exe", "../share/kestrove", "C:\\share\\kestrove\\kesbook.pgn"},
    // A relative folder loses its parts before ".." adds any.
    {"games/kestrove2", "../share/kestrove", "share/kestrove/kesbook.pgn"},
    {"games/kestrove2", "../../share", "../share/kesbook.pgn"},
    // No folder at all: nothing to go from.
    {"kestrove2", "../share/kestrove", ""},
    {"", "../share/kestrove", ""},
};

TEST(BookFileTest, InstalledBookLiesBesideTheProgram) {
    for (const PathCase& c : pathCases) {
        SCOPED_TRACE(std::string(c.program) + " + " + c.dataFolder);
        // The old text shows whether a failed call empties the buffer, since those rows expect "".
        char buffer[BookPathLimit] = "stale";
        const int found = installedBookPath(c.program, c.dataFolder, buffer, BookPathLimit);
        // The comparison yields 0 or 1, so success must return exactly 1, not just any nonzero
        // value.
        EXPECT_EQ(found, c.book[0] != '\0');
        EXPECT_STREQ(buffer, c.book);
    }
}

TEST(BookFileTest, InstalledBookThatDoesNotFitIsNone) {
    const char* program = "/usr/games/kestrove2";
    const std::string book = "/usr/share/kestrove/kesbook.pgn";
    char buffer[64];
    // The path has 31 characters, so 32 bytes hold it with its terminating zero and 31 are one too
    // few.
    const int exact = static_cast<int>(book.size()) + 1;
    EXPECT_EQ(installedBookPath(program, "../share/kestrove", buffer, exact), 1);
    EXPECT_EQ(buffer, book);
    EXPECT_EQ(installedBookPath(program, "../share/kestrove", buffer, exact - 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(installedBookPath(program, "../share/kestrove", buffer, 5), 0);
    EXPECT_STREQ(buffer, "");
}

// A scratch installation: <root>/games/kestrove2 with the book in <root>/share/kestrove, and a
// separate working directory, entered for the test.
class BookChoiceTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("kestrove-bookfile-" + std::to_string(seed()));
        fs::create_directories(root / "games");
        fs::create_directories(root / "share" / "kestrove");
        fs::create_directories(root / "work");
        // Only the folders are created; no file exists at this path.
        program = (root / "games" / "kestrove2").string();
        installed = (root / "share" / "kestrove" / "kesbook.pgn").string();
        // The working directory belongs to the whole process, so it is saved before the change and
        // put back in TearDown.
        previous = fs::current_path();
        fs::current_path(root / "work");
    }
    void TearDown() override {
        // Leave the scratch tree before deleting it, as Windows refuses to remove a current
        // directory.
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // choice is made.
    static void write(const fs::path& path) { std::ofstream(path) << "[White \"Kestrove\"]\n1.e4 *\n"; }

    BookSource choose(const char* given) {
        // A leftover "x" makes an untouched buffer differ from an emptied one.
        buffer[0] = 'x';
        buffer[1] = '\0';
        return chooseBookFile(given, program.c_str(), buffer, BookPathLimit);
    }

    fs::path root, previous;
    std::string program, installed;
    char buffer[BookPathLimit];
};

TEST_F(BookChoiceTest, NoBookAnywhere) {
    EXPECT_EQ(choose(nullptr), BookNone);
    EXPECT_STREQ(buffer, "");
}

TEST_F(BookChoiceTest, InstalledBookWhenTheWorkingDirectoryHasNone) {
    write(installed);
    EXPECT_EQ(choose(nullptr), BookInstalled);
    // Compared as paths, so a different separator on Windows does not count as a difference.
    EXPECT_EQ(fs::path(buffer), fs::path(installed));
    // An unknown program path has no installed book.
    EXPECT_EQ(chooseBookFile(nullptr, "", buffer, BookPathLimit), BookNone);
    EXPECT_EQ(chooseBookFile(nullptr, nullptr, buffer, BookPathLimit), BookNone);
}

TEST_F(BookChoiceTest, WorkingDirectoryBeforeTheInstalledBook) {
    write(installed);
    write(root / "work" / "kesbook.pgn");
    EXPECT_EQ(choose(nullptr), BookWorkingDirectory);
    EXPECT_STREQ(buffer, "kesbook.pgn");
}

TEST_F(BookChoiceTest, GivenFileBeforeBoth) {
    write(installed);
    write(root / "work" / "kesbook.pgn");
    const std::string given = (root / "mine.pgn").string();
    write(given);
    EXPECT_EQ(choose(given.c_str()), BookGiven);
    EXPECT_EQ(buffer, given);
}

TEST_F(BookChoiceTest, UnreadableGivenFileIsNotReplacedByAnother) {
    write(installed);
    write(root / "work" / "kesbook.pgn");
    const std::string given = (root / "missing.pgn").string();
    // Both other books exist here, so falling back to either would show up as a different result.
    EXPECT_EQ(choose(given.c_str()), BookUnreadable);
}

}  // namespace
