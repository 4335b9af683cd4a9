// Interposes the C library's blocking calls for this test binary. std::mutex, JUCE's CriticalSection,
// WaitableEvent, SpinLock (which yields) and file streams all end in these functions.
#include "support/BlockingCallCounter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELTRANE_COUNT_BLOCKING_CALLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELTRANE_COUNT_BLOCKING_CALLS 0
#endif
#endif
#if !defined(VELTRANE_COUNT_BLOCKING_CALLS) && defined(__GLIBC__)
#define VELTRANE_COUNT_BLOCKING_CALLS 1
#endif
#ifndef VELTRANE_COUNT_BLOCKING_CALLS
#define VELTRANE_COUNT_BLOCKING_CALLS 0
#endif

namespace
{
thread_local std::size_t blockingCalls = 0;
thread_local const char* firstBlockingCall = nullptr;
thread_local bool counting = false;

// Calls per function while counting, keyed by the function's name (one string literal per function).
struct NamedCount
{
    const char* name;
    std::size_t calls;
};
constexpr std::size_t maxNamedCounts = 32;
thread_local NamedCount namedCounts[maxNamedCounts] {};
thread_local std::size_t namedCountsUsed = 0;

// The distinct mutexes locked while counting, so a test can tell the framework's own from any other.
constexpr std::size_t maxLockedMutexes = 64;
thread_local const void* lockedMutexes[maxLockedMutexes] {};
thread_local std::size_t lockedMutexesUsed = 0;

[[maybe_unused]] inline void noteMutex(const void* mutex)
{
    if (!counting)
        return;
    for (std::size_t i = 0; i < lockedMutexesUsed; ++i)
        if (lockedMutexes[i] == mutex)
            return;
    if (lockedMutexesUsed < maxLockedMutexes)
        lockedMutexes[lockedMutexesUsed++] = mutex;
}

[[maybe_unused]] inline void noteCall(const char* name)
{
    if (!counting)
        return;
    if (firstBlockingCall == nullptr)
        firstBlockingCall = name;
    ++blockingCalls;
    for (std::size_t i = 0; i < namedCountsUsed; ++i)
        if (namedCounts[i].name == name)
        {
            ++namedCounts[i].calls;
            return;
        }
    if (namedCountsUsed < maxNamedCounts)
        namedCounts[namedCountsUsed++] = { name, 1 };
}

// The C library's own function, looked up on first use. No static guard: the guard itself may take a lock.
template <typename Function>
[[maybe_unused]] Function next(std::atomic<void*>& slot, const char* name)
{
    void* f = slot.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        f = dlsym(RTLD_NEXT, name);
        slot.store(f, std::memory_order_release);
    }
    return reinterpret_cast<Function>(f);
}
} // namespace

#if VELTRANE_COUNT_BLOCKING_CALLS
// Each replacement counts the call, then makes it.
#define VELTRANE_FORWARD(ret, name, params, args)                                                                    \
    ret name params                                                                                                  \
    {                                                                                                                \
        static std::atomic<void*> slot{nullptr};                                                                     \
        noteCall(#name);                                                                                             \
        return next<ret(*) params>(slot, #name) args;                                                                \
    }

extern "C"
{
int pthread_mutex_lock(pthread_mutex_t* m)
{
    static std::atomic<void*> slot{nullptr};
    noteCall("pthread_mutex_lock");
    noteMutex(m);
    return next<int (*)(pthread_mutex_t*)>(slot, "pthread_mutex_lock")(m);
}
VELTRANE_FORWARD(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
VELTRANE_FORWARD(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
VELTRANE_FORWARD(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
VELTRANE_FORWARD(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
VELTRANE_FORWARD(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
VELTRANE_FORWARD(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
VELTRANE_FORWARD(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
VELTRANE_FORWARD(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
                 (c, m, t))
VELTRANE_FORWARD(int, pthread_join, (pthread_t t, void** r), (t, r))
VELTRANE_FORWARD(int, sem_wait, (sem_t * s), (s))
VELTRANE_FORWARD(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
VELTRANE_FORWARD(int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
VELTRANE_FORWARD(int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* r),
                 (c, f, t, r))
VELTRANE_FORWARD(int, usleep, (useconds_t u), (u))
VELTRANE_FORWARD(unsigned, sleep, (unsigned s), (s))
VELTRANE_FORWARD(int, sched_yield, (), ())
VELTRANE_FORWARD(FILE*, fopen, (const char* p, const char* m), (p, m))
VELTRANE_FORWARD(FILE*, fopen64, (const char* p, const char* m), (p, m))
VELTRANE_FORWARD(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
VELTRANE_FORWARD(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))

// open's mode argument is there only when a file may be created.
#define VELTRANE_FORWARD_OPEN(name, params, args)                                                                    \
    int name params                                                                                                  \
    {                                                                                                                \
        static std::atomic<void*> slot{nullptr};                                                                     \
        noteCall(#name);                                                                                             \
        mode_t mode = 0;                                                                                             \
        if ((flags & (O_CREAT | O_TMPFILE)) != 0)                                                                    \
        {                                                                                                            \
            va_list list;                                                                                            \
            va_start(list, flags);                                                                                   \
            mode = static_cast<mode_t>(va_arg(list, int));                                                           \
            va_end(list);                                                                                            \
        }                                                                                                            \
        return next<int(*) params>(slot, #name) args;                                                                \
    }
VELTRANE_FORWARD_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
VELTRANE_FORWARD_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
VELTRANE_FORWARD_OPEN(openat, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
VELTRANE_FORWARD_OPEN(openat64, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
}
#endif

namespace veltrane::testing
{
bool blockingCallCountingAvailable() { return VELTRANE_COUNT_BLOCKING_CALLS != 0; }

ScopedBlockingCallCount::ScopedBlockingCallCount() : start(blockingCalls)
{
    firstBlockingCall = nullptr;
    namedCountsUsed = 0;
    lockedMutexesUsed = 0;
    counting = true;
}

ScopedBlockingCallCount::~ScopedBlockingCallCount()
{
    counting = false;
}

std::size_t ScopedBlockingCallCount::count() const { return blockingCalls - start; }

std::size_t ScopedBlockingCallCount::countOf(std::string_view function) const
{
    for (std::size_t i = 0; i < namedCountsUsed; ++i)
        if (function == namedCounts[i].name)
            return namedCounts[i].calls;
    return 0;
}

std::vector<const void*> ScopedBlockingCallCount::mutexesLocked() const
{
    return std::vector<const void*>(lockedMutexes, lockedMutexes + lockedMutexesUsed);
}

const char* ScopedBlockingCallCount::firstCall() const
{
    return firstBlockingCall != nullptr ? firstBlockingCall : "";
}
} // namespace veltrane::testing
