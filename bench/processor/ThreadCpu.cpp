#include "ThreadCpu.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace veltrane::bench
{
namespace
{
// The kernel's CPU clock of any thread of this process, named by its id (what glibc builds for
// pthread_getcpuclockid, which needs a pthread_t that other code's threads do not give out).
clockid_t threadClock(int tid) noexcept
{
    return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
}

// utime and stime, the 14th and 15th fields of the stat line, counted after the name's closing parenthesis (the
// name itself may hold spaces).
void readTicks(const std::filesystem::path& stat, ThreadTime& t)
{
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return;
    std::istringstream fields(line.substr(close + 1));
    std::string skip;
    for (int field = 3; field <= 13; ++field)
        fields >> skip;
    fields >> t.userTicks >> t.systemTicks;
}
} // namespace

std::vector<ThreadTime> processThreads()
{
    std::vector<ThreadTime> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        ThreadTime t;
        try
        {
            t.tid = std::stoi(entry.path().filename().string());
        }
        catch (const std::exception&)
        {
            continue;
        }
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, t.name);
        timespec time {};
        if (clock_gettime(threadClock(t.tid), &time) != 0)
            continue; // ended meanwhile
        t.cpuNanoseconds = static_cast<std::int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
        readTicks(entry.path() / "stat", t);
        threads.push_back(std::move(t));
    }
    return threads;
}

namespace
{
const ThreadTime* find(const std::vector<ThreadTime>& threads, int tid)
{
    for (const auto& t : threads)
        if (t.tid == tid)
            return &t;
    return nullptr;
}

bool listed(const std::vector<int>& tids, int tid)
{
    for (int t : tids)
        if (t == tid)
            return true;
    return false;
}
} // namespace

std::vector<int> bornBetween(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after)
{
    std::vector<int> born;
    for (const auto& t : after)
        if (find(before, t.tid) == nullptr)
            born.push_back(t.tid);
    return born;
}

std::int64_t cpuUsed(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after,
                     const std::vector<int>& tids, bool allBut)
{
    std::int64_t used = 0;
    for (const auto& t : after)
        if (listed(tids, t.tid) != allBut)
        {
            const auto* start = find(before, t.tid);
            used += t.cpuNanoseconds - (start != nullptr ? start->cpuNanoseconds : 0);
        }
    return used;
}

double systemShare(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after,
                   const std::vector<int>& tids)
{
    std::int64_t user = 0, system = 0;
    for (const auto& t : after)
        if (listed(tids, t.tid))
        {
            const auto* start = find(before, t.tid);
            user += t.userTicks - (start != nullptr ? start->userTicks : 0);
            system += t.systemTicks - (start != nullptr ? start->systemTicks : 0);
        }
    return user + system > 0 ? static_cast<double>(system) / static_cast<double>(user + system) : 0.0;
}

int currentTid() noexcept
{
    return static_cast<int>(syscall(SYS_gettid));
}

bool pinCurrentThread(const cpu_set_t& cores) noexcept
{
    return pthread_setaffinity_np(pthread_self(), sizeof cores, &cores) == 0;
}

cpu_set_t singleCore(int cpu) noexcept
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return one;
}
} // namespace veltrane::bench
