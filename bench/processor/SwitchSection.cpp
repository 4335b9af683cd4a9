#include "ProcessorRun.h"
#include "Sections.h"

#include "engine/ParameterIds.h"

#include <algorithm>
#include <cstdio>

namespace veltrane::bench
{
// The block that brings a new amp model rebuilds the engine: every module again, two model files read and built.
void switchSection(const Options& o)
{
    constexpr int switches = 8;
    std::printf("\n## Amp-model switch (the block that brings it), %d switches each\n\n", switches);
    std::printf("| configuration | rate | block | median ms | max ms | period ms | median / period | "
                "slowest of the next 16 blocks / period |\n|---|---|---|---|---|---|---|---|\n");
    for (const auto& configuration : o.steadyConfigurations())
        for (double rate : o.rates)
            for (int block : o.blocks)
            {
                auto p = startProcessor(configuration, rate, block);
                Player player(*p, rate, block);
                player.play(0.5, rate);
                auto* model = dynamic_cast<juce::RangedAudioParameter*>(p->parameters.getParameter(param::ampModel));
                std::vector<std::int64_t> times;
                std::int64_t slowestAfter = 0;
                for (int s = 0; s < switches; ++s)
                {
                    const int next = s % 2 == 0 ? otherAmpModel : measuredAmpModel;
                    model->setValueNotifyingHost(model->convertTo0to1(static_cast<float>(next)));
                    player.nextInput();
                    const auto start = wallNanoseconds();
                    player.process();
                    times.push_back(wallNanoseconds() - start);
                    for (int k = 0; k < 16; ++k)
                    {
                        player.nextInput();
                        const auto t0 = wallNanoseconds();
                        player.process();
                        slowestAfter = std::max(slowestAfter, wallNanoseconds() - t0);
                    }
                    player.play(0.2, rate);
                }
                const double periodMs = 1000.0 * block / rate;
                const double median = percentile(times, 0.5) * 1.0e-6;
                const double worst = static_cast<double>(*std::max_element(times.begin(), times.end())) * 1.0e-6;
                std::printf("| %s | %s | %d | %.2f | %.2f | %.3f | %.1f | %.3f |\n", configuration.name.c_str(),
                            rateLabel(rate).c_str(), block, median, worst, periodMs, median / periodMs,
                            static_cast<double>(slowestAfter) * 1.0e-6 / periodMs);
                std::fflush(stdout);
            }
}
} // namespace veltrane::bench
