#include "ProcessorRun.h"
#include "Sections.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace veltrane::bench
{
void steadySection(const Options& o)
{
    std::printf("\n## Steady blocks, %g s of audio each in %d rounds\n\n", o.seconds, o.rounds);
    std::printf("| configuration | rate | block | CPU s / s audio | rounds low..high | mean µs | p99 µs | p99 CPU µs | "
                "period µs | p99 / period | max µs | out peak dB | out LUFS | output hash |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    std::vector<Case> cases;
    for (const auto& configuration : o.steadyConfigurations())
        for (double rate : o.rates)
            for (int block : o.blocks)
                cases.push_back({ configuration, rate, block });
    const auto results = measure(cases, o.seconds, o.rounds);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& s = results[i].stats;
        std::printf("| %s | %s | %d | %.4f | %.4f..%.4f | %.1f | %.1f | %.1f | %.1f | %.3f | %.1f | %.1f | %.1f | "
                    "%016llx |\n",
                    cases[i].configuration.name.c_str(), rateLabel(cases[i].rate).c_str(), cases[i].block,
                    s.cpuSecondsPerAudioSecond, s.lowestRoundCpu, s.highestRoundCpu, s.meanMicroseconds,
                    s.p99Microseconds, s.p99CpuMicroseconds, s.periodMicroseconds,
                    s.p99Microseconds / s.periodMicroseconds, s.maxMicroseconds, results[i].outputPeakDb,
                    results[i].outputLufs, static_cast<unsigned long long>(results[i].outputHash));
    }
    std::fflush(stdout);
}

// One row per pedal alone: its share of a core at every rate and block size; at 48 kHz / 128 (or the first rate and
// block given) also the least disturbed round and the increment over the defaults between such rounds, which other
// work on the machine spoils least, and the p99 against the period.
void pedalsSection(const Options& o)
{
    std::printf("\n## Each pedal alone, CPU s / s audio, %g s of audio each in %d rounds\n\n", o.seconds, o.rounds);
    const double refRate = std::find(o.rates.begin(), o.rates.end(), 48000.0) != o.rates.end() ? 48000.0 : o.rates[0];
    const int refBlock = std::find(o.blocks.begin(), o.blocks.end(), 128) != o.blocks.end() ? 128 : o.blocks[0];

    auto configurations = singlePedalConfigurations();
    configurations.insert(configurations.begin(), defaultsConfiguration());
    std::vector<Case> cases;
    for (const auto& configuration : configurations)
        for (double rate : o.rates)
            for (int block : o.blocks)
                cases.push_back({ configuration, rate, block });
    const auto results = measure(cases, o.seconds, o.rounds);

    const std::string ref = rateLabel(refRate) + " / " + std::to_string(refBlock);
    std::printf("| configuration |");
    for (double rate : o.rates)
        for (int block : o.blocks)
            std::printf(" %s / %d |", rateLabel(rate).c_str(), block);
    std::printf(" lowest round at %s | + over defaults, lowest rounds | p99 / period there |\n|---|", ref.c_str());
    for (std::size_t i = 0; i < o.rates.size() * o.blocks.size() + 3; ++i)
        std::printf("---|");
    std::printf("\n");

    double baseline = 0.0;
    std::size_t i = 0;
    for (const auto& configuration : configurations)
    {
        std::printf("| %s |", configuration.name.c_str());
        double lowest = 0.0, p99Ratio = 0.0;
        for (double rate : o.rates)
            for (int block : o.blocks)
            {
                const auto& s = results[i++].stats;
                std::printf(" %.4f |", s.cpuSecondsPerAudioSecond);
                if (rate == refRate && block == refBlock)
                {
                    lowest = s.lowestRoundCpu;
                    p99Ratio = s.p99Microseconds / s.periodMicroseconds;
                }
            }
        if (configuration.switchesOn.empty())
            baseline = lowest;
        std::printf(" %.4f | %+.4f | %.3f |\n", lowest, lowest - baseline, p99Ratio);
    }
    std::fflush(stdout);
}
} // namespace veltrane::bench
