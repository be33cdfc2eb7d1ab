// Clock and standard input on POSIX systems. Standard input is read with read(2) into a buffer of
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

}  // namespace

std::uint64_t currentTimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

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
    for (;;) {
        const int available = inputEnd - inputStart;
        const int scan = available < limit ? available : limit;
        const void* lineEnd = std::memchr(inputBuffer + inputStart, '\n', static_cast<size_t>(scan));
        int take = 0;
        if (lineEnd != nullptr) {
            take = static_cast<int>(static_cast<const char*>(lineEnd) - (inputBuffer + inputStart)) + 1;
        } else if (available >= limit || available == InputBufferSize) {
            take = scan;  // a line longer than the caller's buffer comes back in pieces
        } else if (fillInputBuffer() == 0) {
            take = available;  // end of input: hand out what is left, without a line end
            if (take == 0) {
                buf[0] = '\0';
                return 0;
            }
        } else {
            continue;
        }
        std::memcpy(buf, inputBuffer + inputStart, static_cast<size_t>(take));
        buf[take] = '\0';
        inputStart += take;
        return 1;
    }
}

#endif
