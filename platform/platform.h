// The two services the engine needs from the operating system, and buffered line input that the
// pending-input test can see into.
#pragma once

#include <cstdint>

// Wall-clock milliseconds.
std::uint64_t currentTimeMs();

// Non-zero when a line (or end of input) is waiting on standard input; never blocks, never
// consumes. Also sees text already read into this layer's own buffer.
int inputPending();

// Reads one line of at most size - 1 characters (line end kept) into buf, zero-terminated. A longer
// line comes back in pieces. Returns 0 at end of input with nothing read, else 1.
int readInputLine(char* buf, int size);
