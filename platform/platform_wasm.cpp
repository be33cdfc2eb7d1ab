// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input of the WebAssembly build. The engine runs on a thread of its own; the module's
// first thread (the Web Worker's, or Node.js's) hands it the text of each message or each chunk of
// standard input through kestrove_input, and the end of input through kestrove_input_end
// (platform/wasm_io.js). The line reader of platform_posix.cpp reads this queue as its stream.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/input_stream.h"
#include "platform/platform.h"

namespace {

struct InputQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string text;  // handed over and not yet read
    bool ended = false;
};

// Made once and never freed: the engine's thread may still wait on it as the process ends.
InputQueue& queue() {
    static InputQueue* const shared = new InputQueue;
    return *shared;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kestrove_input(const char* text, int length) {
    if (text == nullptr || length <= 0) return;
    InputQueue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.text.append(text, static_cast<std::size_t>(length));
    }
    q.arrived.notify_all();
}

EMSCRIPTEN_KEEPALIVE void kestrove_input_end() {
    InputQueue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.ended = true;
    }
    q.arrived.notify_all();
}

}  // extern "C"

// Node.js sets no limit; a page's threads are Web Workers, as many as the browser allows.
EM_JS(int, browserThreadLimit, (), { return ENVIRONMENT_IS_NODE ? 0 : (navigator.hardwareConcurrency | 0); });

int hostThreadLimit() { return browserThreadLimit(); }

int readStream(char* buf, int size) {
    InputQueue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.arrived.wait(lock, [&] { return !q.text.empty() || q.ended; });
    const std::size_t take = q.text.size() < static_cast<std::size_t>(size) ? q.text.size() : static_cast<std::size_t>(size);
    std::memcpy(buf, q.text.data(), take);
    q.text.erase(0, take);
    return static_cast<int>(take);
}

bool streamReady(int timeoutMs) {
    InputQueue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    return q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [&] { return !q.text.empty() || q.ended; });
}

#endif
