#pragma once

#include <cstdint>
#include <vector>

namespace veltrane::bench
{
// Nanoseconds of CPU time used by the calling thread so far.
std::int64_t threadCpuNanoseconds() noexcept;
// Nanoseconds of a monotonic wall clock.
std::int64_t wallNanoseconds() noexcept;

struct BlockStats
{
    int blocks = 0;
    double audioSeconds = 0.0;
    double cpuSecondsPerAudioSecond = 0.0; // thread CPU time over the audio it produced: the share of one core
    double periodMicroseconds = 0.0;       // one block of audio
    double meanMicroseconds = 0.0;         // wall time per block
    double p99Microseconds = 0.0;          // wall time, 99th percentile
    double p99CpuMicroseconds = 0.0;       // thread CPU time, 99th percentile (preemption by other work excluded)
    double maxMicroseconds = 0.0;          // wall time, slowest block
    double lowestRoundCpu = 0.0;           // CPU s / s audio of the least and the most disturbed round
    double highestRoundCpu = 0.0;
};

// Times blocks one by one: wall clock for the deadline figures, thread CPU time for the load.
class BlockTimer
{
public:
    BlockTimer(double sampleRate, int blockSize, int expectedBlocks);

    void begin() noexcept;
    void end() noexcept;
    // Closes a round: blocks measured together, apart from the other rounds, to show how steady the machine was.
    void endRound();

    BlockStats stats() const;

private:
    double sampleRate;
    int blockSize;
    std::int64_t wallStart = 0, cpuStart = 0;
    std::vector<std::int64_t> wall, cpu;
    std::vector<std::size_t> roundEnds;
};

// The value below which the given fraction of the samples lie (nearest rank).
double percentile(std::vector<std::int64_t> values, double fraction);
} // namespace veltrane::bench
