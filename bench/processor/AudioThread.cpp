#include "AudioThread.h"

#include "ThreadCpu.h"
#include "support/MessagePump.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace veltrane::bench
{
void runAsAudioThread(int cpu, const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread audio([&] {
        if (cpu >= 0 && !pinCurrentThread(singleCore(cpu)))
            std::fprintf(stderr, "cannot pin the audio thread to core %d; running unpinned\n", cpu);
        work();
        done = true;
    });
    while (!done.load())
        testing::runMessageLoopFor(20);
    audio.join();
}

double referenceRate(const Options& o)
{
    return std::find(o.rates.begin(), o.rates.end(), 48000.0) != o.rates.end() ? 48000.0 : o.rates[0];
}

int referenceBlock(const Options& o)
{
    return std::find(o.blocks.begin(), o.blocks.end(), 128) != o.blocks.end() ? 128 : o.blocks[0];
}

void playPaced(Player& player, BlockTimer& timer, double rate, int count)
{
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1.0e9 * player.blockSize / rate));
    auto deadline = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k)
    {
        player.nextInput();
        timer.begin();
        player.process();
        timer.end();
        deadline += period;
        std::this_thread::sleep_until(deadline);
    }
}

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return { values.front(), median, values.back() };
}

Spread RoundFigures::cpu() const { return spreadOf(rounds, &BlockStats::cpuSecondsPerAudioSecond); }
Spread RoundFigures::p99() const { return spreadOf(rounds, &BlockStats::p99Microseconds); }
Spread RoundFigures::p99Cpu() const { return spreadOf(rounds, &BlockStats::p99CpuMicroseconds); }

double RoundFigures::max() const
{
    double slowest = 0.0;
    for (const auto& s : rounds)
        slowest = std::max(slowest, s.maxMicroseconds);
    return slowest;
}
} // namespace veltrane::bench
