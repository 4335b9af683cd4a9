// Interposes glibc's allocation functions for this test binary: operator new, JUCE's HeapBlock and the C library
// all end up here, so nothing on a counted thread can allocate unseen.
#include "support/AllocationCounter.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELTRANE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELTRANE_COUNT_ALLOCATIONS 0
#endif
#endif
#if !defined(VELTRANE_COUNT_ALLOCATIONS) && defined(__GLIBC__)
#define VELTRANE_COUNT_ALLOCATIONS 1
#endif
#ifndef VELTRANE_COUNT_ALLOCATIONS
#define VELTRANE_COUNT_ALLOCATIONS 0
#endif

namespace
{
thread_local std::int64_t allocations = 0;
thread_local std::int64_t releases = 0;

// The thread another one watches (0: none), and what it has allocated since.
std::atomic<std::uintptr_t> watchedThread{0};
std::atomic<std::int64_t> watchedAllocations{0};

[[maybe_unused]] inline void noteAllocation()
{
    ++allocations;
    const std::uintptr_t watched = watchedThread.load(std::memory_order_relaxed);
    if (watched != 0 && watched == static_cast<std::uintptr_t>(pthread_self()))
        watchedAllocations.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] inline void noteRelease(const void* p)
{
    if (p != nullptr)
        ++releases;
}
} // namespace

#if VELTRANE_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    // A zero size frees p and allocates nothing.
    if (p == nullptr || size != 0)
        noteAllocation();
    noteRelease(p);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void* p)
{
    noteRelease(p);
    __libc_free(p);
}
}
#endif

namespace veltrane::testing
{
bool allocationCountingAvailable() { return VELTRANE_COUNT_ALLOCATIONS != 0; }

AllocationCounts threadAllocationCounts()
{
    AllocationCounts counts;
    counts.allocations = allocations;
    counts.releases = releases;
    return counts;
}

ScopedAllocationCount::ScopedAllocationCount() : watchesOtherThread(false), start(allocations) {}

ScopedAllocationCount::ScopedAllocationCount(const void* otherThread) : watchesOtherThread(true), start(0)
{
    watchedAllocations.store(0);
    watchedThread.store(reinterpret_cast<std::uintptr_t>(otherThread));
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    if (watchesOtherThread)
        watchedThread.store(0);
}

std::size_t ScopedAllocationCount::count() const
{
    const std::int64_t now = watchesOtherThread ? watchedAllocations.load() : allocations;
    return static_cast<std::size_t>(now - start);
}
} // namespace veltrane::testing
