// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "protocol/options.h"
#include "protocol/optiontable.h"
#include "protocol_helpers.h"

namespace {

// Turns argument lists into an EngineOptions record and compares that record, field by field, with
// what a table row expects. Each list goes through parse, which builds an argv as main would get
// it and hands it to parseOptions. The caller owns the argument strings and must keep them alive
// while it reads the result, since pointers in it may reach into them. Rows for mistakes pin the
// message and also the fields as they stood when reading stopped. The usage text is held against
// the same option table the front ends use, so text and limits cannot drift apart.
struct OptionsCase {
    std::vector<std::string> args;  // after the program name
    OptionsAction action;
    // 1 once -sd has been read, even when no number follows or the number is refused.
    int fixedDepth;
    // -1 until a depth has been read; 0 is a depth of its own, as "-sd 0" shows.
    int depth;
    const char* fen;
    const char* bookFile;  // null for none
    // 0 when no size was read. A size starts at 1, so the two cannot be confused.
    int hashMegabytes;
    const char* error;  // a fragment of the message; "" unless an error
};

// Copies args into storage because argv needs writable characters and because the strings have to
// outlive this call. The pointer array itself is local and is gone on return.
EngineOptions parse(const std::vector<std::string>& args, std::vector<std::string>& storage) {
    storage = args;
    storage.insert(storage.begin(), "/usr/games/kestrove2");
    std::vector<char*> argv;
    // Pointers are taken only after the program name is in place: inserting at the front moves the
    // strings, and pointers taken earlier would no longer match them.
    for (std::string& arg : storage) argv.push_back(arg.data());
    // As in main, a null follows the last argument and is not counted: for "-sd 7" the count is 3
    // and the array has 4 entries.
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(storage.size()), argv.data());
}

constexpr const char* Fen = "8/8/8/8/8/8/8/K6k w - - 0 1";

// After -sd, an argument such as "-3" is read as another option, hence "unknown option", while a
// lone "-" is a field of the position. --hash, in contrast, takes whatever comes next as its
// value, so "-5" is reported as a bad size. What was read before a mistake stays: "--hash 64
// bench" fails with 64 still in hashMegabytes.
const OptionsCase optionsCases[] = {
    {{}, OptionsRun, 0, -1, "", nullptr, 0, ""},
    {{"-sd"}, OptionsRun, 1, -1, "", nullptr, 0, ""},
    {{"-sd", "7"}, OptionsRun, 1, 7, "", nullptr, 0, ""},
    {{"-sd", "0"}, OptionsRun, 1, 0, "", nullptr, 0, ""},
    {{"-sd", "5", Fen}, OptionsRun, 1, 5, Fen, nullptr, 0, ""},
    // The fields of an unquoted position, its "-" fields included, make up one position.
    {{"-sd", "5", "8/8/8/8/8/8/8/K6k", "w", "-", "-", "0", "1"}, OptionsRun, 1, 5, Fen, nullptr, 0, ""},
    {{"-sd", "5", "8/8/8/8/8/8/8/K6k", "w", "-", "-", "--hash", "16"}, OptionsRun, 1, 5, "8/8/8/8/8/8/8/K6k w - -",
     nullptr, 16, ""},
    {{"--book", "my book.pgn", "-sd", "3"}, OptionsRun, 1, 3, "", "my book.pgn", 0, ""},
    {{"--book=b.pgn"}, OptionsRun, 0, -1, "", "b.pgn", 0, ""},
    {{"--hash", "256"}, OptionsRun, 0, -1, "", nullptr, 256, ""},
    {{"--hash=1"}, OptionsRun, 0, -1, "", nullptr, 1, ""},
    {{"--hash", KESTROVE_TEST_HASH_MAX}, OptionsRun, 0, -1, "", nullptr, static_cast<int>(LargestHashMegabytes), ""},
    // --help and --version end the reading, even before a mistake.
    {{"-h", "-foo"}, OptionsHelp, 0, -1, "", nullptr, 0, ""},
    {{"-sd", "3", "--help"}, OptionsHelp, 1, 3, "", nullptr, 0, ""},
    {{"--version"}, OptionsVersion, 0, -1, "", nullptr, 0, ""},
    {{"-v"}, OptionsVersion, 0, -1, "", nullptr, 0, ""},
    // "bench" alone runs the bench; after -sd the word is a field of the position.
    {{"bench"}, OptionsBench, 0, -1, "", nullptr, 0, ""},
    {{"-sd", "3", "bench"}, OptionsRun, 1, 3, "bench", nullptr, 0, ""},
    // Mistakes.
    {{"-foo"}, OptionsError, 0, -1, "", nullptr, 0, "unknown option '-foo'"},
    {{"--help-me"}, OptionsError, 0, -1, "", nullptr, 0, "unknown option '--help-me'"},
    {{"-sdx"}, OptionsError, 0, -1, "", nullptr, 0, "unknown option '-sdx'"},
    {{"--bookish"}, OptionsError, 0, -1, "", nullptr, 0, "unknown option '--bookish'"},
    {{"-sd", "abc"}, OptionsError, 1, -1, "", nullptr, 0, "-sd needs a depth in plies, a whole number, not 'abc'"},
    {{"-sd", "3x"}, OptionsError, 1, -1, "", nullptr, 0, "not '3x'"},
    {{"-sd", "-3"}, OptionsError, 1, -1, "", nullptr, 0, "unknown option '-3'"},
    {{"-sd", "99999999999"}, OptionsError, 1, -1, "", nullptr, 0, "not '99999999999'"},
    {{"--hash", "x"}, OptionsError, 0, -1, "", nullptr, 0,
     "--hash needs a size in MiB from 1 to " KESTROVE_TEST_HASH_MAX ", not 'x'"},
    {{"--hash", "0"}, OptionsError, 0, -1, "", nullptr, 0, "not '0'"},
    {{"--hash", KESTROVE_TEST_HASH_BEYOND}, OptionsError, 0, -1, "", nullptr, 0,
     "not '" KESTROVE_TEST_HASH_BEYOND "'"},
    {{"--hash", "-5"}, OptionsError, 0, -1, "", nullptr, 0, "not '-5'"},
    {{"--hash="}, OptionsError, 0, -1, "", nullptr, 0, "not ''"},
    {{"--hash"}, OptionsError, 0, -1, "", nullptr, 0, "--hash needs a size in MiB"},
    {{"--book"}, OptionsError, 0, -1, "", nullptr, 0, "--book needs a file"},
    {{"--book="}, OptionsError, 0, -1, "", nullptr, 0, "--book needs a file"},
    {{"xboard"}, OptionsError, 0, -1, "", nullptr, 0, "unexpected argument 'xboard'"},
    {{"bench", "5"}, OptionsError, 0, -1, "", nullptr, 0, "bench takes no other argument"},
    {{"--hash", "64", "bench"}, OptionsError, 0, -1, "", nullptr, 64, "bench takes no other argument"},
    {{"benchmark"}, OptionsError, 0, -1, "", nullptr, 0, "unexpected argument 'benchmark'"},
    {{"-sd", "5", std::string(300, 'p')}, OptionsError, 1, 5, "", nullptr, 0, "the -sd position is too long"},
};

TEST(OptionsTest, ReadsEachForm) {
    for (const OptionsCase& c : optionsCases) {
        // Declared before options, so it is destroyed after it and the strings last through the
        // checks below.
        std::vector<std::string> storage;
        const EngineOptions options = parse(c.args, storage);
        std::string args;
        // Brackets show where one argument ends, as in [my book.pgn]; the cut at 40 characters
        // keeps the 300-character position from filling the failure message.
        for (const std::string& arg : c.args) args += " [" + arg.substr(0, 40) + "]";
        SCOPED_TRACE(args);
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.fixedDepth, c.fixedDepth);
        EXPECT_EQ(options.depth, c.depth);
        EXPECT_STREQ(options.fen, c.fen);
        // No book is a null pointer, not an empty name; "--book=" is a mistake and also leaves
        // null.
        if (c.bookFile == nullptr) {
            EXPECT_EQ(options.bookFile, nullptr);
        } else {
            EXPECT_STREQ(options.bookFile, c.bookFile);
        }
        EXPECT_EQ(options.hashMegabytes, c.hashMegabytes);
        if (c.action == OptionsError) {
            // An empty fragment would be found in any message, so a row for a mistake has to give
            // some text.
            EXPECT_NE(std::string(options.error).find(c.error), std::string::npos) << options.error;
            EXPECT_EQ(std::string(options.error).find('\n'), std::string::npos) << "one line";
        } else {
            // Help, version and bench count as successes here: "-h -foo" leaves no message
            // although -foo is unknown.
            EXPECT_STREQ(options.error, "");
        }
    }
}

// --elo takes a rating of the strength scale and --move-overhead a number of milliseconds, each
// read as its option in the front ends' table; anything else stops the program.
TEST(OptionsTest, EloAndMoveOverheadTakeTheirOptionsRange) {
    struct Case {
        std::vector<std::string> args;
        int elo;             // the rating read; 0 for none
        // 0 is a valid overhead, so it cannot stand for none. A rating of 0 is refused, which
        // leaves 0 free for that use in elo.
        int moveOverheadMs;  // -1 for none
        const char* error;   // a fragment of the message; "" unless an error
    };
    // The edge rows are built from the limits themselves, so they move along when the scale
    // changes.
    const std::string low = std::to_string(StrengthEloMin);
    const std::string high = std::to_string(StrengthEloMax);
    // Both limits are read, and one step beyond either is refused. A refused value leaves its
    // field at none, and the whole text has to be a number: "15OO" ends in two letters.
    const Case cases[] = {
        {{}, 0, -1, ""},
        {{"--elo", "1500"}, 1500, -1, ""},
        {{"--elo=" + low}, StrengthEloMin, -1, ""},
        {{"--elo", high, "--threads", "2"}, StrengthEloMax, -1, ""},
        {{"--elo", std::to_string(StrengthEloMin - 1)}, 0, -1, "--elo needs a rating from"},
        {{"--elo", std::to_string(StrengthEloMax + 1)}, 0, -1, "not '"},
        {{"--elo", "0"}, 0, -1, "not '0'"},
        {{"--elo", "-1500"}, 0, -1, "not '-1500'"},
        {{"--elo", "15OO"}, 0, -1, "not '15OO'"},
        {{"--elo"}, 0, -1, "--elo needs a rating"},
        {{"--elo="}, 0, -1, "not ''"},
        {{"--move-overhead", "0"}, 0, 0, ""},
        {{"--move-overhead=5000", "--elo", "1500"}, 1500, 5000, ""},
        {{"--move-overhead", "5001"}, 0, -1, "--move-overhead needs a number of milliseconds from 0 to 5000, not '5001'"},
        {{"--move-overhead", "-1"}, 0, -1, "not '-1'"},
        {{"--move-overhead", "0.5"}, 0, -1, "not '0.5'"},
        {{"--move-overhead"}, 0, -1, "--move-overhead needs a number of milliseconds"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage;
        const EngineOptions options = parse(c.args, storage);
        // front and back need at least one argument, so the empty list gets a name of its own. A
        // single argument shows up twice in the trace.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front() + " " + c.args.back());
        EXPECT_EQ(options.elo, c.elo);
        EXPECT_EQ(options.moveOverheadMs, c.moveOverheadMs);
        // The message decides the expected action: a row without one has to end in OptionsRun.
        if (c.error[0] != '\0') {
            EXPECT_EQ(options.action, OptionsError);
            EXPECT_NE(std::string(options.error).find(c.error), std::string::npos) << options.error;
        } else {
            EXPECT_EQ(options.action, OptionsRun) << options.error;
        }
    }
}

// The usage names each option in the --name=VALUE form it is read in, with the range and default
// it is checked against.
TEST(OptionsTest, UsageShowsTheFormAndTheCheckedRanges) {
    const std::string usage = support::captured([] { printUsage(stdout, "kestrove2"); }).out;
    // The text with each run of blanks and line ends as one blank, so that phrases may wrap.
    std::string flat;
    // A line end counts as a blank, and a blank is added only when the text so far does not end in
    // one. "MB", a line end and six blanks before "memory" thus become "MB memory". Only a blank
    // at the very start is let through without that test.
    for (char c : usage) {
        const char blank = c == '\n' ? ' ' : c;
        if (blank != ' ' || flat.empty() || flat.back() != ' ') flat += blank;
    }
    // The limits come from the table, not from numbers written here. Any dialect is asked because
    // protocol 2 lists neither Hash nor Threads.
    const EngineOption& hash = *findOption("Hash", InAnyDialect);
    const EngineOption& threads = *findOption("Threads", InAnyDialect);
    const EngineOption& elo = *findOption("UCI_Elo", InAnyDialect);
    // snprintf cuts what does not fit, and a cut phrase would still be found while checking less.
    // A phrase of 160 characters or more needs a larger buffer.
    char text[4][160];
    std::snprintf(text[0], sizeof text[0], "--hash=MB memory for the transposition tables, in MiB (%d to %d; the default is %d)",
                  hash.min, hash.max, hash.defaultValue);
    std::snprintf(text[1], sizeof text[1], "--threads=N search with N threads (%d to %d; the default is %d)", threads.min,
                  threads.max, threads.defaultValue);
    // The upper limit goes in twice, as the end of the range and as the rating that means full
    // strength. The phrase stops before any closing bracket, so the usage may say more there.
    std::snprintf(text[2], sizeof text[2], "--elo=N play at the strength of a rating N (%d to %d; %d is full strength",
                  elo.min, elo.max, elo.max);
    std::snprintf(text[3], sizeof text[3], "may also come as the next argument: --hash %d.", hash.defaultValue);
    const char* const phrases[] = {"--book=FILE read the opening book", text[0], text[1], text[2], text[3]};
    for (const char* expected : phrases) {
        EXPECT_NE(flat.find(expected), std::string::npos) << "no \"" << expected << "\" in\n" << usage;
    }
    // Each line fits a terminal of 80 columns.
    std::size_t start = 0;
    // end - start is the length without the line end, and the next line starts one past it: "abc"
    // with its line end at index 3 counts 3, and the next start is 4.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
    // What the usage shows is what the reader takes.
    std::vector<std::string> storage;
    // Reads back the --name=VALUE form, with the hash size at its upper limit to show that the
    // range shown includes its end.
    const EngineOptions options = parse({"--book=b.pgn", "--hash=" + std::to_string(hash.max), "--threads=2"}, storage);
    EXPECT_EQ(options.action, OptionsRun) << options.error;
    EXPECT_EQ(options.hashMegabytes, hash.max);
    EXPECT_EQ(options.threads, 2);
}

// Both kinds of slash end a folder, whatever the platform the test runs on. An empty or null path
// falls back to "kestrove", without the 2 of the paths above.
TEST(OptionsTest, ProgramNameDropsTheFolder) {
    EXPECT_STREQ(programNameOf("/usr/games/kestrove2"), "kestrove2");
    EXPECT_STREQ(programNameOf("C:\\Chess\\kestrove.exe"), "kestrove.exe");
    EXPECT_STREQ(programNameOf("kestrove2"), "kestrove2");
    EXPECT_STREQ(programNameOf(""), "kestrove");
    EXPECT_STREQ(programNameOf(nullptr), "kestrove");
}

}  // namespace
