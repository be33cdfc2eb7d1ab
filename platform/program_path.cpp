// SPDX-License-Identifier: GPL-3.0-or-later
// Linux reads the program's path from /proc/self/exe (symbolic links already resolved), Windows from
// the module file name; the WebAssembly build knows its place in its own file system. Elsewhere
// the program does not know where it is.
#include "platform/program_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <cstring>
#elif defined(__linux__)
#include <unistd.h>
#endif

int programPath(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    int length = 0;
#if defined(_WIN32)
    const DWORD got = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    // A path that fills the whole buffer was cut short.
    length = got < static_cast<DWORD>(size) ? static_cast<int>(got) : 0;
#elif defined(__EMSCRIPTEN__)
    // The WebAssembly module's program stands at the root of the module's own file system, beside
    // the book it carries.
    const char* const inModule = "/kestrove2";
    const int needed = static_cast<int>(std::strlen(inModule));
    if (needed < size) {
        std::memcpy(buffer, inModule, static_cast<std::size_t>(needed));
        length = needed;
    }
#elif defined(__linux__)
    const ssize_t got = readlink("/proc/self/exe", buffer, static_cast<size_t>(size - 1));
    // readlink does not say whether it cut the path, so a full buffer counts as cut.
    length = got > 0 && got < size - 1 ? static_cast<int>(got) : 0;
#endif
    buffer[length] = '\0';
    return length;
}
