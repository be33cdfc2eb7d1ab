// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifndef _WIN32

#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace {

// Puts the read end of a fresh pipe in place of standard input for one test, and restores the
// real standard input afterwards.
class PipedInputTest : public testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        savedInput = dup(STDIN_FILENO);
        ASSERT_GE(savedInput, 0);
        ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
        close(ends[0]);
        writer = ends[1];
    }
    void TearDown() override {
        closeWriter();
        // Drain what a failed test may have left, so the next test starts with an empty buffer.
        char rest[256];
        while (readInputLine(rest, sizeof rest) != 0) {
        }
        dup2(savedInput, STDIN_FILENO);
        close(savedInput);
    }
    void send(const std::string& text) const {
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeWriter() {
        if (writer >= 0) close(writer);
        writer = -1;
    }
    static std::string nextLine(int size = 255) {
        char buf[512];
        if (readInputLine(buf, size) == 0) return "<end>";
        return buf;
    }

    int savedInput = -1;
    int writer = -1;
};

TEST_F(PipedInputTest, PendingInputIsSeenWithoutBeingConsumed) {
    EXPECT_EQ(inputPending(), 0);
    send("go\nquit\n");
    EXPECT_NE(inputPending(), 0);
    EXPECT_NE(inputPending(), 0);  // asking again still finds it
    EXPECT_EQ(nextLine(), "go\n");
    // The second line now sits in the reader's own buffer, not in the pipe: still pending.
    EXPECT_NE(inputPending(), 0);
    EXPECT_EQ(nextLine(), "quit\n");
    EXPECT_EQ(inputPending(), 0);
}

// A line comes back once: what fits, and the rest dropped, never handed out as lines of its own.
TEST_F(PipedInputTest, LongLinesAreCutOnceAndLineEndsStay) {
    const std::string longLine(300, 'z');
    send(longLine + "\nshort\n");
    EXPECT_EQ(nextLine(255), std::string(254, 'z'));
    EXPECT_EQ(nextLine(255), "short\n");
    send("abcdef\nquit\n");
    EXPECT_EQ(nextLine(4), "abc");
    EXPECT_EQ(nextLine(4), "qui");
    // Longer than the layer's own buffer and than one read: still one line.
    send(std::string(10000, 'x') + "quit\ngo\n");
    EXPECT_EQ(nextLine(255), std::string(254, 'x'));
    EXPECT_EQ(nextLine(255), "go\n");
    EXPECT_EQ(inputPending(), 0);
}

TEST_F(PipedInputTest, EndOfInputCountsAsPendingAndEndsReading) {
    send("last line without end");
    closeWriter();
    EXPECT_NE(inputPending(), 0);
    EXPECT_EQ(nextLine(), "last line without end");
    EXPECT_NE(inputPending(), 0);  // a search must stop at end of input
    EXPECT_EQ(nextLine(), "<end>");
    EXPECT_EQ(nextLine(), "<end>");
}

TEST(ClockTest, WallClockCountsMillisecondsSinceTheEpoch) {
    const std::uint64_t before = static_cast<std::uint64_t>(std::time(nullptr));
    const std::uint64_t reading = wallClockMs();
    const std::uint64_t after = static_cast<std::uint64_t>(std::time(nullptr));
    EXPECT_GE(reading / 1000, before);
    EXPECT_LE(reading / 1000, after + 1);  // time() may lag the fine clock by a tick
}

TEST(ClockTest, SteadyClockMeasuresAPause) {
    const std::uint64_t first = currentTimeMs();
    const timespec pause{0, 60 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    const std::uint64_t second = currentTimeMs();
    EXPECT_GE(second, first + 50);
    EXPECT_LT(second, first + 60 * 1000);  // milliseconds, not a finer or a coarser unit
}

}  // namespace

#endif
