// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: whole sessions in the second xboard dialect, chosen before the fuzzer's lines (see
// session.h for the rules checked).
#include "tools/fuzz/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsession::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsession::run(data, size, "xboard\nprotover 2\n", fuzzsession::Xboard);
    return 0;
}
