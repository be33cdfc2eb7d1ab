// SPDX-License-Identifier: GPL-3.0-or-later
// Clocks and standard input on POSIX systems and in the WebAssembly build. Standard input is read
// into a buffer of our own, so the pending-input test can see every byte the program has already
// taken from the stream; no stdio buffer can hold a line back from a running search.
#ifndef _WIN32

#include <cstring>
#include <ctime>

#include "platform/input_stream.h"
#include "platform/platform.h"

#ifndef __EMSCRIPTEN__

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int readStream(char* buf, int size) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buf, static_cast<size_t>(size));
        if (got > 0) return static_cast<int>(got);
        if (got < 0 && errno == EINTR) continue;
        return 0;
    }
}

bool streamReady(int timeoutMs) {
    pollfd request{};
    request.fd = STDIN_FILENO;
    request.events = POLLIN;
    const int ready = poll(&request, 1, timeoutMs);
    // A closed pipe and an unusable descriptor count as ready: each must stop a search, and the
    // next read then meets the end of input.
    return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int hostThreadLimit() { return 0; }

#endif

namespace {

constexpr int InputBufferSize = 4096;

char inputBuffer[InputBufferSize];
int inputStart = 0;  // first unread byte
int inputEnd = 0;    // one past the last byte read from the stream
// The last line handed out ended in a carriage return that was the last byte read: a line feed
// that comes next completes that line end and is no input of its own.
bool lineFeedMayFollow = false;

// Reads more of standard input into the buffer, blocking until something arrives. Returns the
// number of bytes added; 0 at end of input or on a read error.
int fillInputBuffer() {
    if (inputStart > 0) {
        std::memmove(inputBuffer, inputBuffer + inputStart, static_cast<size_t>(inputEnd - inputStart));
        inputEnd -= inputStart;
        inputStart = 0;
    }
    const int got = readStream(inputBuffer + inputEnd, InputBufferSize - inputEnd);
    if (got > 0) {
        inputEnd += got;
        return got;
    }
    lineFeedMayFollow = false;
    return 0;
}

// Drops the line feed that completes a carriage return ending the previous line, once the byte
// after that carriage return is in the buffer.
void dropLineFeedAfterReturn() {
    if (!lineFeedMayFollow || inputEnd == inputStart) return;
    lineFeedMayFollow = false;
    if (inputBuffer[inputStart] == '\n') ++inputStart;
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
    dropLineFeedAfterReturn();
    if (inputEnd > inputStart) return 1;
    if (!streamReady(0)) return 0;
    if (!lineFeedMayFollow) return 1;
    // The next byte may be the rest of a line end already handed out; the stream is ready, so
    // reading it does not block. At the end of input the next read meets the end again.
    if (fillInputBuffer() == 0) return 1;
    dropLineFeedAfterReturn();
    return inputEnd > inputStart ? 1 : 0;
}

int waitForInput(int timeoutMs) {
    const std::uint64_t deadline = currentTimeMs() + static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (inputPending()) return 1;
        const std::uint64_t now = currentTimeMs();
        if (now >= deadline) return 0;
        streamReady(static_cast<int>(deadline - now));
    }
}

int readInputLine(char* buf, int size) {
    if (size < 1) return 0;
    const int limit = size - 1;
    int length = 0;
    bool got = false;
    for (;;) {
        dropLineFeedAfterReturn();
        const int available = inputEnd - inputStart;
        if (available == 0) {
            if (fillInputBuffer() == 0) break;  // end of input: hand out what the line had
            continue;
        }
        // A line ends in a line feed, a carriage return and line feed, or a carriage return alone.
        int take = 0;
        while (take < available && inputBuffer[inputStart + take] != '\n' && inputBuffer[inputStart + take] != '\r') ++take;
        const bool ended = take < available;
        const bool lastByteIsReturn = ended && inputBuffer[inputStart + take] == '\r' && take + 1 == available;
        // Whether a line feed follows a carriage return that was the last byte read: a look at what
        // has arrived already, without waiting for more; then the line is scanned again. The
        // buffer may move on the way, also when the stream turns out to have ended.
        if (lastByteIsReturn && available < InputBufferSize && streamReady(0) && fillInputBuffer() > 0) continue;
        const char* start = inputBuffer + inputStart;
        if (ended) take += start[take] == '\r' && !lastByteIsReturn && start[take + 1] == '\n' ? 2 : 1;
        got = true;
        // Beyond what the caller can hold, the rest of the line is read past and dropped.
        const int keep = take < limit - length ? take : limit - length;
        std::memcpy(buf + length, start, static_cast<size_t>(keep));
        length += keep;
        inputStart += take;
        if (ended) {
            lineFeedMayFollow = lastByteIsReturn;
            break;
        }
    }
    buf[length] = '\0';
    return got || size == 1 ? 1 : 0;
}

#endif
