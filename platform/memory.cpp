// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <cstdint>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bit>

void* allocateBlock(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    // Committed memory is zero-filled and backed by the page file, so a failure shows here and
    // not on a later write.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseBlock(void* block, std::size_t bytes) {
    (void)bytes;
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

int processorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return std::popcount(static_cast<std::uintptr_t>(process));
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

#else

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/threading.h>
#endif

namespace {

#if !defined(__EMSCRIPTEN__)
constexpr std::size_t HugePage = std::size_t{1} << 21;
#endif

std::size_t pageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t roundUp(std::size_t bytes, std::size_t step) { return (bytes + step - 1) / step * step; }

void* mapZeroed(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

void* allocateBlock(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    const std::size_t size = roundUp(bytes, pageSize());
#if defined(__EMSCRIPTEN__)
    // WebAssembly has no huge pages, and its mappings can only be given back whole.
    return mapZeroed(size);
#else
    if (size < HugePage) return mapZeroed(size);
    // Map a huge page more than needed and give back the parts before the first huge-page
    // boundary and after the block, so that the block starts on one.
    const std::size_t mapped = size + HugePage;
    char* const raw = static_cast<char*>(mapZeroed(mapped));
    if (raw == nullptr) return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
    char* const block = raw + ((HugePage - at % HugePage) % HugePage);
    if (block > raw) munmap(raw, static_cast<std::size_t>(block - raw));
    char* const end = block + size;
    if (end < raw + mapped) munmap(end, static_cast<std::size_t>(raw + mapped - end));
#if defined(MADV_HUGEPAGE)
    // Probes land anywhere in a table, so with small pages nearly every probe also misses the TLB.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
#endif
}

void releaseBlock(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, roundUp(bytes, pageSize()));
}

int processorsAvailable() {
#if defined(__EMSCRIPTEN__)
    // What the browser's navigator.hardwareConcurrency (or Node.js) tells.
    const int logical = emscripten_num_logical_cores();
    return logical > 0 ? logical : 1;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

#endif
