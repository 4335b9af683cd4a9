#include "ProcessorRun.h"

#include <algorithm>

namespace veltrane::bench
{
std::unique_ptr<VeltraneAudioProcessor> startProcessor(const Configuration& configuration, double rate, int block)
{
    auto p = std::make_unique<VeltraneAudioProcessor>();
    p->setPlayConfigDetails(2, 2, rate, block);
    apply(*p, configuration);
    p->prepareToPlay(rate, block);
    p->inputMute.muted = false; // the header's mute button, released
    return p;
}

int blockCount(double seconds, double rate, int block)
{
    return std::max(1, static_cast<int>(seconds * rate / block));
}

namespace
{
// FNV-1a over the samples' bytes.
std::uint64_t hashSamples(std::uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.getReadPointer(ch));
        for (std::size_t i = 0; i < static_cast<std::size_t>(buffer.getNumSamples()) * sizeof(float); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}
} // namespace

std::vector<SteadyResult> measure(const std::vector<Case>& cases, double seconds, int rounds)
{
    std::vector<BlockTimer> timers;
    for (const auto& c : cases)
        timers.emplace_back(c.rate, c.block, blockCount(seconds, c.rate, c.block) + rounds);
    std::vector<SteadyResult> results(cases.size());

    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            auto p = startProcessor(c.configuration, c.rate, c.block);
            Player player(*p, c.rate, c.block);
            player.play(warmUpSeconds, c.rate);
            const int count = blockCount(seconds / rounds, c.rate, c.block);
            std::uint64_t hash = 14695981039346656037ULL;
            for (int k = 0; k < count; ++k)
            {
                player.nextInput();
                timers[i].begin();
                player.process();
                timers[i].end();
                if (round == 0)
                    hash = hashSamples(hash, player.buffer);
            }
            if (round == 0)
                results[i].outputHash = hash;
            timers[i].endRound();
            const auto meters = p->meterValues.snapshot();
            results[i].outputPeakDb = meters.peakLeftDb;
            results[i].outputLufs = meters.loudnessLufs;
        }

    for (std::size_t i = 0; i < cases.size(); ++i)
        results[i].stats = timers[i].stats();
    return results;
}
} // namespace veltrane::bench
