// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the engine by clock_jump.sh (and into every build by the cross-build
// comparison): every reading of the wall clock comes out an hour later than the one before, as if
// the system time were set forward between any two readings. The steady clock is left alone. A
// program that measures durations on the wall clock then sees each search take hours.
#include <dlfcn.h>
#include <time.h>

namespace {

constexpr long long JumpSeconds = 3600;
long long jumps = 0;

int isWallClock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* reading) {
    using ClockGetTime = int (*)(clockid_t, timespec*);
    static const ClockGetTime next = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int status = next(clock, reading);
    if (status == 0 && isWallClock(clock)) reading->tv_sec += static_cast<time_t>(++jumps * JumpSeconds);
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
    if (status == 0 && isWallClock(clock)) reading->seconds += ++jumps * JumpSeconds;
    return status;
}
#endif
