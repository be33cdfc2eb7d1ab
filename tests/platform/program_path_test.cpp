// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/program_path.h"

namespace {

namespace fs = std::filesystem;

#if defined(__linux__) || defined(_WIN32)
TEST(ProgramPathTest, NamesTheRunningTestProgram) {
    char buffer[4096];
    const int length = programPath(buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(buffer));
    const fs::path path(buffer);
    EXPECT_TRUE(path.is_absolute()) << buffer;
    EXPECT_EQ(path.stem(), "kestrove_tests") << buffer;
    EXPECT_TRUE(fs::is_regular_file(path)) << buffer;
}

TEST(ProgramPathTest, PathThatDoesNotFitIsNone) {
    char full[4096];
    const int length = programPath(full, sizeof full);
    ASSERT_GT(length, 1);
    char buffer[4096];
    // A spare byte beyond the path and its zero is enough everywhere (Linux cannot tell a path that
    // fills the buffer from a cut one); a buffer the path alone fills is not.
    EXPECT_EQ(programPath(buffer, length + 2), length);
    EXPECT_STREQ(buffer, full);
    EXPECT_EQ(programPath(buffer, length), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(programPath(buffer, 1), 0);
    EXPECT_EQ(programPath(nullptr, 10), 0);
}
#endif

}  // namespace
