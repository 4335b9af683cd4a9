#include "BlockTimer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <time.h>

namespace veltrane::bench
{
namespace
{
std::int64_t read(clockid_t clock) noexcept
{
    timespec t {};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
} // namespace

std::int64_t threadCpuNanoseconds() noexcept { return read(CLOCK_THREAD_CPUTIME_ID); }
std::int64_t wallNanoseconds() noexcept { return read(CLOCK_MONOTONIC); }

BlockTimer::BlockTimer(double rate, int block, int expectedBlocks) : sampleRate(rate), blockSize(block)
{
    wall.reserve(static_cast<std::size_t>(expectedBlocks));
    cpu.reserve(static_cast<std::size_t>(expectedBlocks));
}

void BlockTimer::begin() noexcept
{
    cpuStart = threadCpuNanoseconds();
    wallStart = wallNanoseconds();
}

void BlockTimer::end() noexcept
{
    const auto wallEnd = wallNanoseconds();
    const auto cpuEnd = threadCpuNanoseconds();
    wall.push_back(wallEnd - wallStart);
    cpu.push_back(cpuEnd - cpuStart);
}

void BlockTimer::endRound()
{
    if (roundEnds.empty() ? !cpu.empty() : roundEnds.back() < cpu.size())
        roundEnds.push_back(cpu.size());
}

double percentile(std::vector<std::int64_t> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    const auto index = std::min(values.size() - 1, rank == 0 ? 0 : rank - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return static_cast<double>(values[index]);
}

BlockStats BlockTimer::stats() const
{
    BlockStats s;
    s.blocks = static_cast<int>(wall.size());
    s.audioSeconds = static_cast<double>(s.blocks) * blockSize / sampleRate;
    s.periodMicroseconds = 1.0e6 * blockSize / sampleRate;
    if (s.blocks == 0)
        return s;
    const double cpuTotal = static_cast<double>(std::accumulate(cpu.begin(), cpu.end(), std::int64_t {0}));
    const double wallTotal = static_cast<double>(std::accumulate(wall.begin(), wall.end(), std::int64_t {0}));
    s.cpuSecondsPerAudioSecond = cpuTotal * 1.0e-9 / s.audioSeconds;
    s.meanMicroseconds = wallTotal * 1.0e-3 / s.blocks;
    s.p99Microseconds = percentile(wall, 0.99) * 1.0e-3;
    s.p99CpuMicroseconds = percentile(cpu, 0.99) * 1.0e-3;
    s.maxMicroseconds = static_cast<double>(*std::max_element(wall.begin(), wall.end())) * 1.0e-3;

    s.lowestRoundCpu = s.highestRoundCpu = s.cpuSecondsPerAudioSecond;
    std::size_t first = 0;
    for (const std::size_t last : roundEnds)
    {
        const auto begin = cpu.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = cpu.begin() + static_cast<std::ptrdiff_t>(last);
        const double audio = static_cast<double>(last - first) * blockSize / sampleRate;
        const double load = static_cast<double>(std::accumulate(begin, end, std::int64_t {0})) * 1.0e-9 / audio;
        s.lowestRoundCpu = first == 0 ? load : std::min(s.lowestRoundCpu, load);
        s.highestRoundCpu = first == 0 ? load : std::max(s.highestRoundCpu, load);
        first = last;
    }
    return s;
}
} // namespace veltrane::bench
