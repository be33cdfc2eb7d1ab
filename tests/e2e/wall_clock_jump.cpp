// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the engine by clock_jump.sh: every reading of the wall clock comes out an hour
// later than the one before, as if the system time were set forward between any two readings.
// The steady clock is left alone. A program that measures durations on the wall clock then sees
// each search take hours.
#include <dlfcn.h>
#include <time.h>

namespace {

using ClockGetTime = int (*)(clockid_t, timespec*);

constexpr time_t JumpSeconds = 3600;
time_t jumps = 0;

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* reading) {
    static const ClockGetTime next = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int status = next(clock, reading);
    if (status == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        reading->tv_sec += ++jumps * JumpSeconds;
    }
    return status;
}
