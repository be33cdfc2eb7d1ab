// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the engine by clock_jump.sh (and into every build by the cross-build
// comparison): every reading of the wall clock comes out an hour later than the one before, as if
// the system time were set forward between any two readings. The steady clock is left alone. A
// program that measures durations on the wall clock then sees each search take hours.
// With KESTROVE_WALL_CLOCK_AT_MS set to milliseconds since the epoch, every reading of the wall
// clock gives that moment instead, so that whatever the engine draws from it (its book choice)
// comes out the same in every run. tests/cross/wall_clock.js does the same for Node.js.
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

namespace {

constexpr long long JumpSeconds = 3600;
long long jumps = 0;

int isWallClock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

// The fixed reading in milliseconds, or -1 when the clock jumps.
long long fixedMs() {
    static const long long at = [] {
        const char* text = getenv("KESTROVE_WALL_CLOCK_AT_MS");
        return text != nullptr && *text != '\0' ? atoll(text) : -1LL;
    }();
    return at;
}

// The seconds and nanoseconds a wall clock reading becomes.
void adjust(long long& seconds, long long& nanoseconds) {
    if (fixedMs() >= 0) {
        seconds = fixedMs() / 1000;
        nanoseconds = fixedMs() % 1000 * 1000000;
    } else {
        seconds += ++jumps * JumpSeconds;
    }
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* reading) {
    using ClockGetTime = int (*)(clockid_t, timespec*);
    static const ClockGetTime next = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int status = next(clock, reading);
    if (status == 0 && isWallClock(clock)) {
        long long seconds = reading->tv_sec;
        long long nanoseconds = reading->tv_nsec;
        adjust(seconds, nanoseconds);
        reading->tv_sec = static_cast<time_t>(seconds);
        reading->tv_nsec = static_cast<long>(nanoseconds);
    }
    return status;
}

#if defined(__i386__)
// 32-bit programs built with a 64-bit time_t (Wine's 32-bit loader among them) read the clock
// through this entry of the C library instead.
struct Timespec64 {
    long long seconds;
    int nanoseconds;
    int padding;
};

extern "C" int __clock_gettime64(clockid_t clock, Timespec64* reading) {
    using ClockGetTime64 = int (*)(clockid_t, Timespec64*);
    static const ClockGetTime64 next = reinterpret_cast<ClockGetTime64>(dlsym(RTLD_NEXT, "__clock_gettime64"));
    const int status = next(clock, reading);
    if (status == 0 && isWallClock(clock)) {
        long long nanoseconds = reading->nanoseconds;
        adjust(reading->seconds, nanoseconds);
        reading->nanoseconds = static_cast<int>(nanoseconds);
    }
    return status;
}
#endif
