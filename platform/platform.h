// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine needs from the operating system: clocks, the pending-input test, and buffered
// line input that the pending-input test can see into.
#pragma once

#include <cstdint>

// Milliseconds of a steady clock, for measuring time: setting the system's date and time does
// not move it, and only differences between its readings mean anything.
std::uint64_t currentTimeMs();

// Wall-clock milliseconds since 1970-01-01 UTC. It jumps when the system time is set, so it only
// serves where a value must differ from one run to the next (a random seed), never for a duration.
std::uint64_t wallClockMs();

// Non-zero when a line (or end of input) is waiting on standard input; never blocks, never
// consumes. Also sees text already read into this layer's own buffer.
int inputPending();

// The most threads the host lets the program run, where it sets a limit: a browser page as many as
// its navigator.hardwareConcurrency says. 0 where there is none.
int hostThreadLimit();

// Waits, without spinning, until input is pending or timeoutMs have passed; returns what
// inputPending() then returns.
int waitForInput(int timeoutMs);

// Reads one whole line into buf, zero-terminated, with its line end: a line feed, a carriage return
// and line feed, or a carriage return alone (a line feed that arrives later than its carriage
// return still counts as part of that one line end). Of a line longer than size - 1
// characters only the first size - 1 are kept (no line end then) and the rest is dropped, so that
// no part of it is ever taken for a line of its own. Returns 0 at end of input with nothing read,
// else 1.
int readInputLine(char* buf, int size);
