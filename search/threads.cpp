// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "search/deepening.h"

std::atomic<std::uint64_t> busyKeys[1 << BusyKeyBits];

namespace {

// Zero-initialised static storage: the record costs nothing until a search touches it.
SearchState mainRecord;

struct Helper {
    SearchState state;
    std::atomic<std::uint64_t> nodes;  // the search's nodes, published at every poll
    int index;                         // 1 for the first helper
    std::thread thread;
};

// What the threads share besides the tables. The mutex guards the generation, the counts and the
// list; the stop flag and the helpers' published nodes are atomic words read without it.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;  // a search to start, or helpers to end
    std::condition_variable idle;  // the last running helper has left its search
    unsigned generation = 0;       // counts the searches started
    int running = 0;               // helpers inside a search
    int threads = 1;               // helpers whose index is this or more leave
    std::atomic<int> stop{0};
    Helper* helpers[MaxSearchThreads] = {};  // helpers[i - 1] has index i
};

// Made once and never freed: the process may end while helpers wait on it.
Pool& pool() {
    static Pool* const shared = new Pool;
    return *shared;
}

// A helper's poll: its count for the main thread's reports, and whether the main thread has ended
// the search.
int helperPoll(void* context) {
    Helper& h = *static_cast<Helper*>(context);
    h.nodes.store(h.state.nodeCount + h.state.quiescenceNodeCount, std::memory_order_relaxed);
    return pool().stop.load(std::memory_order_relaxed);
}

void runHelperSearch(Helper& h) {
    DeepeningLimits limits{};
    limits.maxDepth = DeepestIteration;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    limits.stopPoll = helperPoll;
    limits.stopContext = &h;
    limits.helperIndex = h.index;
    limits.excluded = h.state.rootSkip;
    limits.excludedCount = h.state.rootExcludedCount;
    h.state.searchStartMs = currentTimeMs();
    iterativeDeepening(h.state, limits);
    h.nodes.store(h.state.nodeCount + h.state.quiescenceNodeCount, std::memory_order_relaxed);
}

void helperMain(Helper* h, unsigned seen) {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.wake.wait(lock, [&] { return p.generation != seen || h->index >= p.threads; });
        if (h->index >= p.threads) return;
        seen = p.generation;
        lock.unlock();
        runHelperSearch(*h);
        lock.lock();
        if (--p.running == 0) p.idle.notify_all();
    }
}

}  // namespace

SearchState& mainSearch() { return mainRecord; }

int searchThreads() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.threads;
}

int setSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (count < p.threads) {
        // The helpers from count on see that they are to leave.
        const int before = p.threads;
        p.threads = count;
        p.wake.notify_all();
        lock.unlock();
        for (int i = count; i < before; ++i) {
            Helper* h = p.helpers[i - 1];
            h->thread.join();
            delete h;
            p.helpers[i - 1] = nullptr;
        }
        return count;
    }
    while (p.threads < count) {
        const int index = p.threads;
        Helper* h = new (std::nothrow) Helper{};
        if (h == nullptr) break;
        h->index = index;
        p.threads = index + 1;
        // The system may refuse a thread; the engine then searches with the ones it has.
        try {
            h->thread = std::thread(helperMain, h, p.generation);
        } catch (const std::system_error&) {
            p.threads = index;
            delete h;
            break;
        }
        p.helpers[index - 1] = h;
    }
    return p.threads;
}

int startHelpers(const SearchState& main) {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    const int helpers = p.threads - 1;
    if (helpers == 0) return 0;
    for (int i = 0; i < helpers; ++i) {
        SearchState& s = p.helpers[i]->state;
        s.board = main.board;
        s.memory = main.memory;
        // The same root moves as the main search, without the lines it has found.
        for (int k = 0; k < main.rootExcludedCount; ++k) s.rootSkip[k] = main.rootSkip[k];
        s.rootExcludedCount = main.rootExcludedCount;
        s.eval.evalCount = 0;
        p.helpers[i]->nodes.store(0, std::memory_order_relaxed);
    }
    p.stop.store(0, std::memory_order_relaxed);
    p.running = helpers;
    ++p.generation;
    p.wake.notify_all();
    return helpers;
}

void stopHelpers() {
    Pool& p = pool();
    p.stop.store(1, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(p.mutex);
    p.idle.wait(lock, [&] { return p.running == 0; });
}

std::uint64_t helperNodes() {
    Pool& p = pool();
    std::uint64_t total = 0;
    for (const Helper* h : p.helpers) {
        if (h != nullptr) total += h->nodes.load(std::memory_order_relaxed);
    }
    return total;
}

HelperCounts helperCounts() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    HelperCounts counts{};
    for (int i = 1; i < p.threads; ++i) {
        const SearchState& s = p.helpers[i - 1]->state;
        counts.nodes += s.nodeCount;
        counts.quiescenceNodes += s.quiescenceNodeCount;
        counts.evals += s.eval.evalCount;
    }
    return counts;
}
