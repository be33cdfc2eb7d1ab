// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: whole sessions in the classic xboard dialect, and in the second one when the input
// asks for it with protover (see session.h for the rules checked).
#include "tools/fuzz/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsession::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsession::run(data, size, "", fuzzsession::Xboard);
    return 0;
}
