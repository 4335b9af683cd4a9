#include "AllocationWatch.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<void*> watchedThread { nullptr };
std::atomic<long> allocations { 0 };

void noteAllocation() noexcept
{
    void* const watched = watchedThread.load(std::memory_order_relaxed);
    // juce::Thread::ThreadID is the pthread handle.
    if (watched != nullptr && watched == reinterpret_cast<void*>(pthread_self()))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace veltrane::testing
{
AllocationWatch::AllocationWatch(juce::Thread::ThreadID thread)
{
    allocations.store(0);
    watchedThread.store(thread);
}

AllocationWatch::~AllocationWatch() { watchedThread.store(nullptr); }

long AllocationWatch::count() const { return allocations.load(); }
} // namespace veltrane::testing
