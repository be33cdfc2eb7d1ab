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

namespace {

// Zero-initialised static storage: the record costs nothing until a search touches it.
SearchState mainRecord;

// What a helper has counted, published for the main thread's reports and limits. The counts
// belong to the search whose number is in generation; a reader takes them only for the search it
// asks about, so that a helper still leaving an earlier search never adds to a later one.
struct Published {
    std::atomic<unsigned> generation{0};
    std::atomic<std::uint64_t> nodes{0};  // search and capture-search nodes
    std::atomic<std::uint64_t> quiescenceNodes{0};
    std::atomic<std::uint64_t> evals{0};
};

struct Helper {
    SearchState state;
    Published published;
    unsigned generation;  // the search this helper is in or last took part in
    DeepeningLimits limits;  // of that search: the main search's, as setHelperLimits makes them
    int index;               // 1 for the first helper
    std::thread thread;
};

}  // namespace

// The helper threads and what they wait on. The mutex guards the running count, the number of
// threads and the list here, and the engine record's root, finished iteration and the writes of
// its search generation; the stop state and the published counts are atomic words read without
// it.
struct ThreadPool {
    std::mutex mutex;
    std::condition_variable wake;  // a search to start, or helpers to end
    std::condition_variable idle;  // the last running helper has left its search
    int running = 0;  // helpers inside a search
    int threads = 1;  // helpers whose index is this or more leave
    Helper* helpers[MaxSearchThreads] = {};  // helpers[i - 1] has index i
};

namespace {

ThreadPool& pool() {
    if (engine.pool == nullptr) engine.pool = new ThreadPool;
    return *engine.pool;
}

void publish(Helper& h) {
    h.published.nodes.store(h.state.nodeCount + h.state.quiescenceNodeCount, std::memory_order_relaxed);
    h.published.quiescenceNodes.store(h.state.quiescenceNodeCount, std::memory_order_relaxed);
    h.published.evals.store(h.state.eval.evalCount, std::memory_order_relaxed);
}

// A helper's poll: its counts for the main thread, and whether its search is still the live one.
bool helperPoll(void* context) {
    Helper& h = *static_cast<Helper*>(context);
    publish(h);
    return engine.liveSearch.load(std::memory_order_relaxed) != h.generation;
}

// Keeps an iteration of search generation as the deepest completed, unless a deeper one is;
// with the pool's mutex held.
void finish(unsigned generation, int depth, int score, const int* pv, int pvLength) {
    FinishedIteration& finished = engine.finished;
    if (generation != engine.searchGeneration.load(std::memory_order_relaxed) || depth <= finished.depth) return;
    finished.depth = depth;
    finished.score = score;
    finished.pvLength = pvLength;
    for (int i = 0; i < pvLength; ++i) finished.pv[i] = pv[i];
    engine.finishedDepth.store(depth, std::memory_order_relaxed);
}

// A helper's finished iterations, offered to the others: the lines of iterations stopped by the
// end of the search or taken over from another thread never come here (see iterativeDeepening).
void helperIteration(const IterationReport& report, void* context) {
    const Helper& h = *static_cast<const Helper*>(context);
    if (h.state.searchStopped) return;
    std::lock_guard<std::mutex> lock(pool().mutex);
    finish(h.generation, report.depth, report.score, report.pv, report.pvLength);
}

// A helper searches with the main search's limits, so that every setting of the search reaches it
// as it is, and differs from them only where a helper must: it has its number, no limit of its
// own (the main search stops it, and counts its nodes toward the node limit), its own poll and
// report, which talk to the pool, and one line (it fills the tables for the main search's lines).
// Its left-out root moves are its record's copy, since the main thread's list may change while a
// late helper still starts.
void setHelperLimits(Helper& h, const DeepeningLimits& main) {
    DeepeningLimits& limits = h.limits;
    limits = main;
    limits.helperIndex = h.index;
    limits.softLimitMs = ~std::uint64_t{0};
    limits.hardLimitMs = ~std::uint64_t{0};
    limits.nodeLimit = 0;
    limits.stopPoll = helperPoll;
    limits.stopContext = &h;
    limits.report = helperIteration;
    limits.reportContext = &h;
    limits.lines = 1;
    limits.excluded = h.state.rootSkip;
}

void runHelperSearch(Helper& h) {
    h.state.searchStartMs = currentTimeMs();
    iterativeDeepening(h.state, h.limits);
    publish(h);
}

// Takes the pool's root into the helper's record and starts its counts at zero for search
// generation; with the pool's mutex held.
void joinSearch(Helper& h, const SharedRoot& root, unsigned generation) {
    SearchState& s = h.state;
    s.board = root.board;
    s.memory = root.memory;
    for (int k = 0; k < root.skipCount; ++k) s.rootSkip[k] = root.skip[k];
    s.rootExcludedCount = root.skipCount;
    setHelperLimits(h, root.limits);
    s.nodeCount = 0;
    s.quiescenceNodeCount = 0;
    s.eval.evalCount = 0;
    publish(h);
    h.generation = generation;
    h.published.generation.store(generation, std::memory_order_release);
}

void helperMain(Helper* h) {
    ThreadPool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.wake.wait(lock, [&] { return engine.searchGeneration != h->generation || h->index >= p.threads; });
        if (h->index >= p.threads) return;
        const unsigned generation = engine.searchGeneration.load(std::memory_order_relaxed);
        joinSearch(*h, engine.root, generation);
        // Woken only after that search ended: nothing to do until the next.
        if (engine.liveSearch.load(std::memory_order_relaxed) != generation) continue;
        ++p.running;
        lock.unlock();
        runHelperSearch(*h);
        lock.lock();
        if (--p.running == 0) p.idle.notify_all();
    }
}

void waitIdle(ThreadPool& p, std::unique_lock<std::mutex>& lock) {
    p.idle.wait(lock, [&] { return p.running == 0; });
}

}  // namespace

SearchState& mainSearch() { return mainRecord; }

int searchThreads() {
    ThreadPool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.threads;
}

int setSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    ThreadPool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (count < p.threads) {
        // The helpers from count on see that they are to leave, once out of any search.
        waitIdle(p, lock);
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
        // A new helper has seen the searches so far: it waits for the next one.
        h->generation = engine.searchGeneration.load(std::memory_order_relaxed);
        h->published.generation.store(h->generation, std::memory_order_relaxed);
        p.threads = index + 1;
        // The system may refuse a thread; the engine then searches with the ones it has.
        try {
            h->thread = std::thread(helperMain, h);
        } catch (const std::system_error&) {
            p.threads = index;
            delete h;
            break;
        }
        p.helpers[index - 1] = h;
    }
    return p.threads;
}

int startHelpers(const SearchState& main, const DeepeningLimits& limits) {
    ThreadPool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    const int helpers = p.threads - 1;
    if (helpers == 0) return 0;
    SharedRoot& root = engine.root;
    root.board = main.board;
    root.memory = main.memory;
    // The same root moves as the main search, without the lines it has found.
    for (int k = 0; k < main.rootExcludedCount; ++k) root.skip[k] = main.rootSkip[k];
    root.skipCount = main.rootExcludedCount;
    root.limits = limits;
    // Never 0, which stands for no search.
    unsigned generation = engine.searchGeneration.load(std::memory_order_relaxed) + 1;
    if (generation == 0) generation = 1;
    engine.searchGeneration.store(generation, std::memory_order_relaxed);
    engine.finished.depth = 0;
    engine.finishedDepth.store(0, std::memory_order_relaxed);
    engine.liveSearch.store(generation, std::memory_order_relaxed);
    p.wake.notify_all();
    return helpers;
}

void stopHelpers() { engine.liveSearch.store(0, std::memory_order_relaxed); }

void waitForHelpers() {
    ThreadPool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    waitIdle(p, lock);
}

DeepeningLimits helperSearchLimits(int index) {
    ThreadPool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return index >= 1 && index < p.threads ? p.helpers[index - 1]->limits : DeepeningLimits{};
}

int finishedIteration() { return engine.finishedDepth.load(std::memory_order_relaxed); }

void mainFinishedIteration(int depth, int score, const int* pv, int pvLength) {
    ThreadPool& p = pool();
    // Never waits for a helper that holds the mutex while the system runs something else: the
    // helpers then only miss one chance to skip ahead.
    std::unique_lock<std::mutex> lock(p.mutex, std::try_to_lock);
    if (lock.owns_lock()) finish(engine.searchGeneration.load(std::memory_order_relaxed), depth, score, pv, pvLength);
}

void takeFinishedIteration(FinishedIteration& into) {
    std::lock_guard<std::mutex> lock(pool().mutex);
    into = engine.finished;
}

// The helpers' counts are read without the mutex: the list changes only between searches, on the
// main thread, which alone calls these.
std::uint64_t helperNodes() {
    ThreadPool& p = pool();
    const unsigned generation = engine.searchGeneration.load(std::memory_order_relaxed);
    std::uint64_t total = 0;
    for (const Helper* h : p.helpers) {
        if (h != nullptr && h->published.generation.load(std::memory_order_acquire) == generation) {
            total += h->published.nodes.load(std::memory_order_relaxed);
        }
    }
    return total;
}

HelperCounts helperCounts() {
    ThreadPool& p = pool();
    const unsigned generation = engine.searchGeneration.load(std::memory_order_relaxed);
    HelperCounts counts{};
    for (const Helper* h : p.helpers) {
        if (h != nullptr && h->published.generation.load(std::memory_order_acquire) == generation) {
            const std::uint64_t nodes = h->published.nodes.load(std::memory_order_relaxed);
            const std::uint64_t quiescence = h->published.quiescenceNodes.load(std::memory_order_relaxed);
            counts.nodes += nodes - quiescence;
            counts.quiescenceNodes += quiescence;
            counts.evals += h->published.evals.load(std::memory_order_relaxed);
        }
    }
    return counts;
}
