// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "board/tables.h"

// Every test runs against the tables the program builds at start-up.
int main(int argc, char** argv) {
    buildStaticTables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
