// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifndef _WIN32

#include <unistd.h>

#include <ctime>
#include <string>
#include <thread>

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

// A line ends in a line feed, a carriage return and line feed, or a carriage return alone. A line
// feed that arrives after the carriage return it belongs to completes that one line end: it is
// neither pending input nor an empty line.
TEST_F(PipedInputTest, CarriageReturnsEndLines) {
    send("uci\risready\ra\r\nb\n\r\n");
    EXPECT_EQ(nextLine(), "uci\r");
    EXPECT_EQ(nextLine(), "isready\r");
    EXPECT_EQ(nextLine(), "a\r\n");
    EXPECT_EQ(nextLine(), "b\n");
    EXPECT_EQ(nextLine(), "\r\n");
    EXPECT_EQ(inputPending(), 0);
    send("go\r");
    EXPECT_EQ(nextLine(), "go\r");
    send("\n");
    EXPECT_EQ(inputPending(), 0);
    send("\n");
    EXPECT_EQ(nextLine(), "\n");  // a line feed of its own is an empty line
    send("stop\r");
    EXPECT_EQ(nextLine(), "stop\r");
    send("\nquit\r");
    EXPECT_EQ(nextLine(), "quit\r");
    EXPECT_EQ(inputPending(), 0);
}

TEST_F(PipedInputTest, WaitForInputSleepsUntilTextOrTimeout) {
    std::uint64_t start = currentTimeMs();
    const std::clock_t processorStart = std::clock();
    EXPECT_EQ(waitForInput(200), 0);
    EXPECT_GE(currentTimeMs() - start, 200u);
    // A spinning wait would keep the processor busy for all of it.
    EXPECT_LT(std::clock() - processorStart, CLOCKS_PER_SEC / 20);

    send("go\n");
    EXPECT_NE(waitForInput(0), 0);
    EXPECT_EQ(nextLine(), "go\n");

    const int writeEnd = writer;
    std::thread late([writeEnd] {
        const timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        EXPECT_EQ(write(writeEnd, "quit\n", 5), 5);
    });
    start = currentTimeMs();
    EXPECT_NE(waitForInput(60000), 0);
    EXPECT_LT(currentTimeMs() - start, 30000u);  // woken by the text, not by the timeout
    late.join();
    EXPECT_EQ(nextLine(), "quit\n");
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
