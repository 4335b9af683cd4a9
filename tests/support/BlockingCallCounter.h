#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace veltrane::testing
{
// Counts the calls a thread makes that can block it: taking a mutex or a read-write lock, waiting on a condition
// or a semaphore, sleeping, yielding, joining a thread, and opening, reading or writing files. Only a test binary
// that links BlockingCallCounter.cpp counts: it replaces those C library functions with ones that count and pass
// the call on. Sanitizer builds keep their own replacements and count nothing.
bool blockingCallCountingAvailable();

// Counts the calling thread's blocking calls while it is alive; one at a time per thread.
class ScopedBlockingCallCount
{
public:
    ScopedBlockingCallCount();
    ~ScopedBlockingCallCount();
    std::size_t count() const;
    // The calls of one C library function (such as "pthread_mutex_lock") counted so far.
    std::size_t countOf(std::string_view function) const;
    // The distinct mutexes locked so far (the first 64).
    std::vector<const void*> mutexesLocked() const;
    // The function of the first call counted, or "" when there was none.
    const char* firstCall() const;

    ScopedBlockingCallCount(const ScopedBlockingCallCount&) = delete;
    ScopedBlockingCallCount& operator=(const ScopedBlockingCallCount&) = delete;

private:
    std::size_t start;
};
} // namespace veltrane::testing
