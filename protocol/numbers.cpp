// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/numbers.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Whole seconds beyond this are all the same to any clock the engine keeps.
constexpr long long SecondsCap = 1000000000000LL;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int readInteger(const char*& text, int lo, int hi, int& value) {
    char* end = nullptr;
    errno = 0;
    // strtoll saturates on overflow, so the clamp below also covers numbers of any length.
    const long long read = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    text = end;
    value = read < lo ? lo : read > hi ? hi : static_cast<int>(read);
    return 1;
}

int readSecondsAsMs(const char*& text, int lo, int hi, int& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    bool digits = false;
    long long seconds = 0;
    for (; isDigit(*p); ++p) {
        digits = true;
        if (seconds < SecondsCap) seconds = seconds * 10 + (*p - '0');
    }
    long long ms = 0;
    if (*p == '.') {
        int unit = 100;
        for (++p; isDigit(*p); ++p) {
            digits = true;
            ms += (*p - '0') * unit;
            unit /= 10;
        }
    }
    if (!digits) return 0;
    text = p;
    long long read = seconds * 1000 + ms;
    if (negative) read = -read;
    value = read < lo ? lo : read > hi ? hi : static_cast<int>(read);
    return 1;
}
