#include "protocol/numbers.h"

#include <cerrno>
#include <cstdlib>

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
