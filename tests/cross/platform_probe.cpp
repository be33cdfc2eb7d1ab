// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the platform layer (line input, the pending-input test and the clock) through a list of
// steps given on the command line and prints one line per step, so that a script can feed
// standard input piece by piece and compare what every build's layer reports.
//   p   print "pending 0" or "pending 1"
//   w   wait until input is pending, then print "pending 1" (or "timeout" after about 30 s)
//   rN  readInputLine with a buffer of N bytes; print "line " and the text (line feed, carriage
//       return and backslash escaped C-style), or "end" when it reports the end of input
//   c   sleep 50 ms between two readings of the steady clock; print "clock ok" when it advanced
//       by at least 30 ms and less than 10 s
//   k   read the steady clock before and after three readings of the wall clock; print "clock
//       steady" when it advanced by less than a second (whatever the wall clock did meanwhile)
//   t   read the wall clock twice; print "wall clock ok", or "wall clock jumped" when it went back
//       or advanced by 10 s or more
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
static void pauseMs(unsigned ms) { Sleep(ms); }
#else
#include <time.h>
static void pauseMs(unsigned ms) {
    timespec delay{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
}
#endif

namespace {

void printEscaped(const char* text) {
    std::fputs("line ", stdout);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            std::fputs("\\n", stdout);
        } else if (*c == '\r') {
            std::fputs("\\r", stdout);
        } else if (*c == '\\') {
            std::fputs("\\\\", stdout);
        } else {
            std::fputc(*c, stdout);
        }
    }
    std::fputc('\n', stdout);
}

char lineBuffer[8192];

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        if (step[0] == 'p') {
            std::printf("pending %d\n", inputPending() != 0 ? 1 : 0);
        } else if (step[0] == 'w') {
            int waited = 0;
            while (inputPending() == 0 && waited < 30000) {
                pauseMs(2);
                waited += 2;
            }
            std::puts(waited < 30000 ? "pending 1" : "timeout");
        } else if (step[0] == 'r') {
            int size = std::atoi(step + 1);
            if (size < 1 || size > static_cast<int>(sizeof lineBuffer)) {
                std::printf("bad size %s\n", step + 1);
                return 2;
            }
            if (readInputLine(lineBuffer, size) == 0) {
                std::puts("end");
            } else {
                printEscaped(lineBuffer);
            }
        } else if (step[0] == 'c') {
            const std::uint64_t before = currentTimeMs();
            pauseMs(50);
            const long long advanced = static_cast<long long>(currentTimeMs() - before);
            if (advanced >= 30 && advanced < 10000) {
                std::puts("clock ok");
            } else {
                std::printf("clock advanced %lld ms\n", advanced);
            }
        } else if (step[0] == 'k') {
            const std::uint64_t before = currentTimeMs();
            for (int reading = 0; reading < 3; ++reading) wallClockMs();
            const long long advanced = static_cast<long long>(currentTimeMs() - before);
            if (advanced >= 0 && advanced < 1000) {
                std::puts("clock steady");
            } else {
                std::printf("clock advanced %lld ms\n", advanced);
            }
        } else if (step[0] == 't') {
            const std::uint64_t first = wallClockMs();
            const long long advanced = static_cast<long long>(wallClockMs() - first);
            std::puts(advanced >= 0 && advanced < 10000 ? "wall clock ok" : "wall clock jumped");
        } else {
            std::printf("bad step %s\n", step);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
