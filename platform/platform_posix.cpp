// SPDX-License-Identifier: GPL-3.0-or-later
// Clocks and standard input on POSIX systems. Standard input is read with read(2) into a buffer of
// our own, so the pending-input test can see every byte the program has already taken from the
// stream; no stdio buffer can hold a line back from a running search.
#ifndef _WIN32

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace {

constexpr int InputBufferSize = 4096;

char inputBuffer[InputBufferSize];
int inputStart = 0;  // first unread byte
int inputEnd = 0;    // one past the last byte read from the stream

// Reads more of standard input into the buffer, blocking until something arrives. Returns the
// number of bytes added; 0 at end of input or on a read error.
int fillInputBuffer() {
    if (inputStart > 0) {
        std::memmove(inputBuffer, inputBuffer + inputStart, static_cast<size_t>(inputEnd - inputStart));
        inputEnd -= inputStart;
        inputStart = 0;
    }
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, inputBuffer + inputEnd, static_cast<size_t>(InputBufferSize - inputEnd));
        if (got > 0) {
            inputEnd += static_cast<int>(got);
            return static_cast<int>(got);
        }
        if (got < 0 && errno == EINTR) continue;
        return 0;
    }
}

std::uint64_t clockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

}  // namespace

std::uint64_t currentTimeMs() { return clockMs(CLOCK_MONOTONIC); }

std::uint64_t wallClockMs() { return clockMs(CLOCK_REALTIME); }

int inputPending() {
    if (inputEnd > inputStart) return 1;
    pollfd request{};
    request.fd = STDIN_FILENO;
    request.events = POLLIN;
    const int ready = poll(&request, 1, 0);
    // Readable text, a closed pipe and an unusable descriptor all count: each must stop a search,
    // and the next read then finds the line or the end of input.
    return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
}

int readInputLine(char* buf, int size) {
    if (size < 1) return 0;
    const int limit = size - 1;
    int length = 0;
    bool got = false;
    for (;;) {
        const int available = inputEnd - inputStart;
        if (available == 0) {
            if (fillInputBuffer() == 0) break;  // end of input: hand out what the line had
            continue;
        }
        got = true;
        const char* start = inputBuffer + inputStart;
        const void* lineEnd = std::memchr(start, '\n', static_cast<size_t>(available));
        const int take = lineEnd != nullptr ? static_cast<int>(static_cast<const char*>(lineEnd) - start) + 1 : available;
        // Beyond what the caller can hold, the rest of the line is read past and dropped.
        const int keep = take < limit - length ? take : limit - length;
        std::memcpy(buf + length, start, static_cast<size_t>(keep));
        length += keep;
        inputStart += take;
        if (lineEnd != nullptr) break;
    }
    buf[length] = '\0';
    return got || size == 1 ? 1 : 0;
}

#endif
