// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services of the Windows builds: the millisecond clocks, the pending-input
// test on a console or a pipe, and line input through this layer's own buffer, so that the test
// also sees text that has been read from the handle but not yet handed out as a line.
#ifdef _WIN32

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>

namespace {

// Raw input arrives in chunks of up to InputChunkSize bytes. After line-end translation a chunk
// plus a carriage return held back from the previous chunk still fits into the buffer.
constexpr int InputBufferSize = 4096;
constexpr DWORD InputChunkSize = InputBufferSize - 1;

char inputBuffer[InputBufferSize];
int bufferStart = 0;
int bufferEnd = 0;
// A chunk that ended in a carriage return: it becomes part of a line end if a line feed follows.
bool heldCarriageReturn = false;
// The last line handed out ended in a carriage return that was the last byte read: a line feed
// that comes next completes that line end and is no input of its own.
bool lineFeedMayFollow = false;
bool inputEnded = false;

HANDLE inputHandle = nullptr;
bool handleKnown = false;
bool inputIsPipe = false;
bool pollingReady = false;

// Learns once whether standard input is a console; anything else (pipe, file, no handle) is
// treated as a pipe, whose peek simply fails for the kinds that are not pipes.
void identifyInput() {
    if (handleKnown) return;
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    inputIsPipe = GetConsoleMode(inputHandle, &mode) == 0;
    handleKnown = true;
}

// First use of the pending test on a console: keep window and mouse events out of the input
// queue, since they would count as pending input, and drop whatever is already queued.
void preparePolling() {
    identifyInput();
    if (!inputIsPipe) {
        DWORD mode = 0;
        if (GetConsoleMode(inputHandle, &mode) != 0) {
            SetConsoleMode(inputHandle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        }
        FlushConsoleInputBuffer(inputHandle);
    }
    pollingReady = true;
}

// Appends one raw byte to the buffer, turning CR LF into LF as a text stream does.
void storeTranslated(char c) {
    if (lineFeedMayFollow) {
        lineFeedMayFollow = false;
        if (c == '\n') return;  // the rest of the line end already handed out
    }
    if (heldCarriageReturn) {
        heldCarriageReturn = false;
        if (c == '\n') {
            inputBuffer[bufferEnd++] = '\n';
            return;
        }
        inputBuffer[bufferEnd++] = '\r';
    }
    if (c == '\r') {
        heldCarriageReturn = true;
    } else {
        inputBuffer[bufferEnd++] = c;
    }
}

// Reads one chunk from the handle into the empty buffer, blocking until some text is there.
// Returns false at end of input; the buffer may stay empty when the chunk was a held line feed.
bool readChunk() {
    bufferStart = 0;
    bufferEnd = 0;
    for (;;) {
        if (inputEnded) return false;
        char chunk[InputChunkSize];
        DWORD received = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL readOk = ReadFile(inputHandle, chunk, InputChunkSize, &received, nullptr);
        // Ctrl+C on a console interrupts the read without ending the input; the engine ignores
        // the interrupt, so it simply reads again.
        if (!inputIsPipe && received == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
        if (readOk == 0 || received == 0) {
            inputEnded = true;
            lineFeedMayFollow = false;
            if (heldCarriageReturn) {
                heldCarriageReturn = false;
                inputBuffer[bufferEnd++] = '\r';
            }
            return bufferEnd > 0;
        }
        for (DWORD i = 0; i < received; ++i) storeTranslated(chunk[i]);
        return true;
    }
}

// Refills the empty buffer, blocking until some text or a held carriage return is there. Returns
// false at end of input with nothing left to hand out.
bool fillBuffer() {
    while (readChunk()) {
        if (bufferEnd > 0 || heldCarriageReturn) return true;
    }
    return false;
}

// Bytes waiting in the pipe, without reading them; 0 for a console or when the peek fails.
DWORD bytesInPipe() {
    DWORD available = 0;
    if (!inputIsPipe || PeekNamedPipe(inputHandle, nullptr, 0, nullptr, &available, nullptr) == 0) return 0;
    return available;
}

int clampToInt(DWORD count) {
    return count > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

std::uint64_t currentTimeMs() {
    // The performance counter runs at a fixed rate from start-up, whatever the system time is set
    // to. Whole seconds and the remainder are scaled apart, so that no product can overflow.
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
    const std::uint64_t rate = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / rate * 1000 + ticks % rate * 1000 / rate;
}

std::uint64_t wallClockMs() {
    // FILETIME counts 100-nanosecond steps since 1601-01-01; shift it to the Unix epoch.
    constexpr std::uint64_t EpochOffset = 116444736000000000ULL;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - EpochOffset) / 10000;
}

int hostThreadLimit() { return 0; }

int inputPending() {
    if (bufferStart < bufferEnd) return bufferEnd - bufferStart;
    if (heldCarriageReturn || inputEnded) return 1;
    if (!pollingReady) preparePolling();
    if (inputIsPipe) {
        DWORD available = 0;
        // A failed peek (the front end closed the pipe, or input is not a pipe at all) counts as
        // input pending, so that a running search stops and the reader meets the end of input.
        if (PeekNamedPipe(inputHandle, nullptr, 0, nullptr, &available, nullptr) == 0) return 1;
        if (available > 0 && lineFeedMayFollow) {
            // The next byte may be the rest of a line end already handed out; the pipe holds it,
            // so reading it does not block.
            if (!readChunk()) return 1;
            if (bufferEnd > 0) return bufferEnd;
            return heldCarriageReturn ? 1 : 0;
        }
        return clampToInt(available);
    }
    // A console always reports an event or so that is no input (a key release, a focus change).
    DWORD events = 0;
    if (GetNumberOfConsoleInputEvents(inputHandle, &events) == 0) return 1;
    return events <= 1 ? 0 : clampToInt(events);
}

int waitForInput(int timeoutMs) {
    // Neither a console (whose events are not all input) nor an anonymous pipe can be waited on
    // for text, so the test is repeated with a pause of a millisecond between.
    const std::uint64_t deadline = currentTimeMs() + static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const int pending = inputPending();
        if (pending != 0) return pending;
        if (currentTimeMs() >= deadline) return 0;
        Sleep(1);
    }
}

int readInputLine(char* buf, int size) {
    if (size < 1) return 0;
    identifyInput();
    int length = 0;
    bool got = false;
    for (;;) {
        if (bufferStart == bufferEnd) {
            // A carriage return that ended the last chunk ends the line unless a line feed has
            // already arrived behind it.
            if (heldCarriageReturn && bytesInPipe() == 0) {
                heldCarriageReturn = false;
                lineFeedMayFollow = true;
                got = true;
                if (length < size - 1) buf[length++] = '\r';
                break;
            }
            if (!fillBuffer()) break;
            continue;
        }
        const char c = inputBuffer[bufferStart++];
        got = true;
        // Beyond what the caller can hold, the rest of the line is read past and dropped.
        if (length < size - 1) buf[length++] = c;
        // After the translation a carriage return left in the text stands alone.
        if (c == '\n' || c == '\r') break;
    }
    buf[length] = '\0';
    return got || size == 1 ? 1 : 0;
}

#endif  // _WIN32
