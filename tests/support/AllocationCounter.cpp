// Interposes glibc's allocation functions for this test binary: operator new, JUCE's HeapBlock and the C library
// all end up here, so nothing on the counted thread can allocate unseen.
#include "support/AllocationCounter.h"

#include <cstddef>

extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
inline void note()
{
    if (counting)
        ++allocations;
}
} // namespace

void* malloc(std::size_t size)
{
    note();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    note();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    note();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace veltrane::testing
{
ScopedAllocationCount::ScopedAllocationCount() : start(allocations) { counting = true; }
ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }
std::size_t ScopedAllocationCount::count() const { return allocations - start; }
} // namespace veltrane::testing
