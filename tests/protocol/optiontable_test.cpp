// SPDX-License-Identifier: GPL-3.0-or-later
// The table of engine options: which dialect lists which option, how values are read and checked,
// what each dialect's lines say, and what a new session keeps.
#include "protocol/optiontable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/settings.h"
#include "protocol_helpers.h"
#include "search/hashtable.h"
#include "tests/support.h"

namespace {

// Looks options up by name and dialect, feeds texts to the reader and the setter, and checks the
// settings and printed lines that result. The setter reports through an OptionVoice, whose two
// callbacks append to the lists here, so whole messages can be compared in order. These lists,
// optionSettings and settings are shared by the tests, so the fixture resets the session options
// and empties the lists before each test. Tests that expect a default after a refusal depend on
// that reset.
std::vector<std::string> notes;
std::vector<std::string> refusals;

// Stores a copy of the text, so the caller's buffer may change or end after the call.
void keepNote(const char* text) { notes.emplace_back(text); }
void keepRefusal(const char* text) { refusals.emplace_back(text); }

// The last value chooses how a yes-or-no option is explained: 1 gives "takes true or false", 0
// gives "takes 1 or 0", as the expected refusals below show.
const OptionVoice words{keepNote, keepRefusal, 1};
const OptionVoice digits{keepNote, keepRefusal, 0};

class OptionTableTest : public testing::Test {
protected:
    void SetUp() override {
        // Runs before the lists are emptied, so a message given during the reset would not count
        // for the test.
        resetSessionOptions();
        notes.clear();
        refusals.clear();
    }
    // This reset does not undo everything: the thread count, the strength limit with its rating
    // and the move overhead survive it, as the last test checks.
    void TearDown() override { resetSessionOptions(); }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans both resets.
    support::SettingsGuard guard;
};

TEST_F(OptionTableTest, EachDialectFindsItsOwnOptions) {
    struct Case {
        const char* name;
        int dialects;
        const char* found;  // the option's own name, or null
    };
    // Letter case and outer blanks do not matter, but the inner blank does: " Clear Hash " is
    // found and "ClearHash" is not. The option comes back with the table's own spelling.
    const Case cases[] = {
        {"Hash", InUci, "Hash"},
        {"hash", InUci, "Hash"},
        {"Hash", InProtocol2, nullptr},  // "memory" sets it there
        {"Threads", InProtocol2, nullptr},  // "cores" sets it there
        {"Ponder", InProtocol2, nullptr},   // "hard" and "easy" there
        {"UCI_AnalyseMode", InProtocol2, nullptr},
        {"MultiPV", InProtocol2, "MultiPV"},
        {"MULTIPV", InUci, "MultiPV"},
        {"OwnBook", InProtocol2, "OwnBook"},
        {"clear hash", InProtocol2, "Clear Hash"},
        {" Clear Hash ", InUci, "Clear Hash"},
        {"ClearHash", InUci, nullptr},
        {"Clear Hash x", InUci, nullptr},
        {"", InAnyDialect, nullptr},
        {"Threads", InAnyDialect, "Threads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineOption* option = findOption(c.name, c.dialects);
        // Stops the test on a mismatch, so below, a found option always has a name to compare
        // with.
        ASSERT_EQ(option != nullptr, c.found != nullptr);
        if (option != nullptr) {
            EXPECT_STREQ(option->name, c.found);
        }
    }
}

TEST_F(OptionTableTest, ValuesAreReadWholeAndInRange) {
    struct Case {
        const char* option;
        const char* text;
        OptionReading reading;
        int value;  // when read
    };
    // A number too long for an int is out of range, not unreadable, while anything left over after
    // the digits makes the text unreadable. A check option has no range, so "2" is unreadable
    // there. A button ignores its text and reads as 0.
    const Case cases[] = {
        {"MultiPV", "3", OptionValueRead, 3},
        {"MultiPV", " 64 ", OptionValueRead, 64},
        {"MultiPV", "+2", OptionValueRead, 2},
        {"MultiPV", "1", OptionValueRead, 1},
        {"MultiPV", "0", OptionValueOutOfRange, 0},
        {"MultiPV", "65", OptionValueOutOfRange, 0},
        {"MultiPV", "-1", OptionValueOutOfRange, 0},
        {"MultiPV", "99999999999999999999999", OptionValueOutOfRange, 0},
        {"MultiPV", "3x", OptionValueUnreadable, 0},
        {"MultiPV", "3 4", OptionValueUnreadable, 0},
        {"MultiPV", "", OptionValueUnreadable, 0},
        {"MultiPV", "-", OptionValueUnreadable, 0},
        {"MultiPV", "0x10", OptionValueUnreadable, 0},
        {"Hash", "1", OptionValueRead, 1},
        {"Hash", KESTROVE_TEST_HASH_MAX, OptionValueRead, static_cast<int>(LargestHashMegabytes)},
        {"Hash", KESTROVE_TEST_HASH_BEYOND, OptionValueOutOfRange, 0},
        {"Threads", "256", OptionValueRead, 256},
        {"Threads", "257", OptionValueOutOfRange, 0},
        {"OwnBook", "true", OptionValueRead, 1},
        {"OwnBook", "FALSE", OptionValueRead, 0},
        {"OwnBook", "1", OptionValueRead, 1},
        {"OwnBook", " 0", OptionValueRead, 0},
        {"OwnBook", "2", OptionValueUnreadable, 0},
        {"OwnBook", "yes", OptionValueUnreadable, 0},
        {"OwnBook", "", OptionValueUnreadable, 0},
        {"Clear Hash", "", OptionValueRead, 0},
        {"Clear Hash", "whatever", OptionValueRead, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " = '" + c.text + "'");
        // No row expects -7, so it shows whether a refused text left the caller's variable
        // untouched. The 0 in those rows is not compared.
        int value = -7;
        EXPECT_EQ(readOptionValue(*findOption(c.option, InAnyDialect), c.text, value), c.reading);
        EXPECT_EQ(value, c.reading == OptionValueRead ? c.value : -7);
    }
}

// A refused value leaves the option as it was and says, in the dialect's words, what it takes.
TEST_F(OptionTableTest, ARefusalKeepsTheValue) {
    const EngineOption& lines = *findOption("MultiPV", InAnyDialect);
    // 5 is set first because it is not the default: a refusal that fell back to 1 would otherwise
    // go unseen.
    EXPECT_EQ(setOption(lines, "5", words, nullptr), 1);
    EXPECT_EQ(optionSettings.multiPv, 5);
    EXPECT_EQ(setOption(lines, "0", words, nullptr), 0);
    EXPECT_EQ(optionSettings.multiPv, 5);
    const EngineOption& book = *findOption("OwnBook", InAnyDialect);
    EXPECT_EQ(setOption(book, "maybe", words, nullptr), 0);
    EXPECT_EQ(setOption(book, "2", digits, nullptr), 0);
    EXPECT_EQ(optionSettings.ownBook, 1);
    // The last argument replaces the option's name in the message, so the refusal speaks of
    // "cores", the command that was typed. With null the option's own name is used.
    EXPECT_EQ(setOption(*findOption("Threads", InAnyDialect), "0", digits, "cores"), 0);
    EXPECT_EQ(settings.searchThreads, 1);
    const std::vector<std::string> expected = {
        "MultiPV takes a number from 1 to 64, not \"0\"",
        "OwnBook takes true or false, not \"maybe\"",
        "OwnBook takes 1 or 0, not \"2\"",
        "cores takes a number from 1 to 256, not \"0\"",
    };
    // One text for each refused call, in call order; the accepted "5" adds nothing to either list.
    EXPECT_EQ(refusals, expected);
    EXPECT_TRUE(notes.empty());
}

// UCI lists its options with their defaults, in the order its first four always had; the second
// dialect lists its own with the values in effect.
TEST_F(OptionTableTest, EachDialectsLines) {
    // Values away from the defaults, such as 4 lines where the default is 1, make a list that
    // prints the wrong kind of value fail.
    optionSettings.multiPv = 4;
    optionSettings.ownBook = 0;
    settings.limitStrength = 1;
    settings.elo = 1500;
    settings.skillLevel = 7;
    settings.moveOverheadMs = 250;
    // UCI gives the defaults, protocol 2 the values in effect.
    EXPECT_EQ(support::captured([] { printUciOptions(); }).out, KESTROVE_TEST_UCI_OPTIONS);
    // A spin line gives the value, then the lowest and the highest: 4 1 64 for MultiPV. Hash,
    // Threads and Ponder are absent, since this dialect has its own commands for them.
    EXPECT_EQ(support::captured([] { printProtocol2Options(); }).out,
              "feature option=\"OwnBook -check 0\"\n"
              "feature option=\"MultiPV -spin 4 1 64\"\n"
              "feature option=\"Clear Hash -button\"\n"
              "feature option=\"UCI_LimitStrength -check 1\"\n"
              "feature option=\"UCI_Elo -spin 1500 800 2050\"\n"
              "feature option=\"Skill Level -spin 7 0 20\"\n"
              "feature option=\"Move Overhead -spin 250 0 5000\"\n");
}

// A new session starts from the defaults, except for what the command line may have set.
TEST_F(OptionTableTest, ANewSessionKeepsOnlyWhatTheCommandLineSets) {
    // Filled by position, so the order of the fields in OptionSettings matters here.
    optionSettings = OptionSettings{7, 0, 1, 1};
    settings.searchThreads = 3;
    settings.limitStrength = 1;  // --elo sets these two
    settings.elo = 1200;
    settings.skillLevel = 4;
    settings.moveOverheadMs = 300;  // --move-overhead
    resetSessionOptions();
    EXPECT_EQ(settings.limitStrength, 1);
    EXPECT_EQ(settings.elo, 1200);
    // Back from 4 to the default, unlike the rating above, which the reset keeps.
    EXPECT_EQ(settings.skillLevel, 20);
    EXPECT_EQ(optionSettings.multiPv, 1);
    EXPECT_EQ(optionSettings.ownBook, 1);
    EXPECT_EQ(optionSettings.ponder, 0);
    EXPECT_EQ(optionSettings.analyseMode, 0);
    // Kept as well, because --threads sets it on the command line.
    EXPECT_EQ(settings.searchThreads, 3);
    EXPECT_EQ(settings.moveOverheadMs, 300);
}

}  // namespace
