#pragma once

#include <cstdint>
#include <sched.h>
#include <string>
#include <vector>

namespace veltrane::bench
{
// One thread of this process: its kernel id, its name (the kernel keeps 15 characters) and its CPU time so far.
struct ThreadTime
{
    int tid = 0;
    std::string name;
    std::int64_t cpuNanoseconds = 0;
    std::int64_t userTicks = 0, systemTicks = 0; // the kernel's split of it, in clock ticks
};

// Every thread of this process, read from /proc: no use on the audio thread while it is being timed.
std::vector<ThreadTime> processThreads();

// Threads in `after` that `before` did not hold: those a step between the two readings started. (Thread names do not
// tell the framework's threads apart: a name longer than 15 characters is refused and the thread keeps its parent's.)
std::vector<int> bornBetween(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after);

// CPU time used between two readings by the threads listed in `tids` (or, with `allBut`, by all other threads), in
// nanoseconds; a thread born in between counts from zero, one that ended in between is lost.
std::int64_t cpuUsed(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after,
                     const std::vector<int>& tids, bool allBut = false);

// The share of the listed threads' CPU time between two readings that the kernel spent on their behalf (system
// calls: writing, syncing); 0 when they used no measurable time.
double systemShare(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after,
                   const std::vector<int>& tids);

// The calling thread's kernel id.
int currentTid() noexcept;

// Moves the calling thread to the given cores; false when the system refused.
bool pinCurrentThread(const cpu_set_t& cores) noexcept;
cpu_set_t singleCore(int cpu) noexcept;
} // namespace veltrane::bench
