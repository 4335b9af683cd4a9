#include "engine/SyncMarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane
{
namespace
{
std::vector<float> renderMarker(SyncMarker& marker, int total, int block, int channels = 1)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(channels, block);
    for (int done = 0; done < total; done += block)
    {
        const int n = std::min(block, total - done);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, n);
        view.clear();
        marker.render(view);
        out.insert(out.end(), view.getReadPointer(0), view.getReadPointer(0) + n);
    }
    return out;
}

// Where each tone sounds, as (first, last) sample with a non-zero value.
std::vector<std::pair<int, int>> soundingRuns(const std::vector<float>& samples, int minGap)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(samples.size()); ++i)
    {
        if (samples[std::size_t(i)] == 0.0f)
            continue;
        if (runs.empty() || i - runs.back().second > minGap)
            runs.emplace_back(i, i);
        else
            runs.back().second = i;
    }
    return runs;
}

TEST(SyncMarker, ThreeBeepsAtTheirTimesThenSilence)
{
    struct RateCase
    {
        double rate;
        int block;
    };
    for (const auto c : { RateCase { 48000.0, 512 }, RateCase { 44100.0, 100 }, RateCase { 96000.0, 4096 } })
    {
        SCOPED_TRACE(c.rate);
        SyncMarker marker;
        marker.prepare(c.rate);
        EXPECT_EQ(marker.getLength(), std::int64_t(1.7 * c.rate));
        EXPECT_FALSE(marker.isActive());
        marker.restart();
        const auto out = renderMarker(marker, int(2.5 * c.rate), c.block);
        const auto runs = soundingRuns(out, int(0.05 * c.rate));
        ASSERT_EQ(runs.size(), 3u);
        const double starts[] = { 0.0, 0.6, 1.2 };
        const double lengths[] = { 0.15, 0.15, 0.5 };
        for (std::size_t t = 0; t < 3; ++t)
        {
            // The first sample of a tone is sin(0) = 0, so sound begins one sample in.
            EXPECT_NEAR(runs[t].first, starts[t] * c.rate, 1.0) << "tone " << t;
            EXPECT_NEAR(runs[t].second - runs[t].first, lengths[t] * c.rate, 2.0) << "tone " << t;
        }
        EXPECT_FALSE(marker.isActive());
    }
}

TEST(SyncMarker, TonesHaveTheirPitchLevelAndFades)
{
    SyncMarker marker;
    marker.prepare(44100.0);
    marker.restart();
    const auto out = renderMarker(marker, 74970, 441);
    auto peakIn = [&](double from, double to) {
        float peak = 0.0f;
        for (int i = int(from * 44100.0); i < int(to * 44100.0); ++i)
            peak = std::max(peak, std::abs(out[std::size_t(i)]));
        return peak;
    };
    EXPECT_NEAR(peakIn(0.02, 0.13), 0.22f, 0.005f);
    EXPECT_NEAR(peakIn(1.22, 1.68), 0.30f, 0.005f);
    EXPECT_LT(peakIn(0.0, 0.002), 0.22f * 0.1f) << "a 441-sample fade-in";

    // 1000 Hz over 44100 Hz: 44.1 samples per cycle, so 20 cycles in 882 samples.
    int crossings = 0;
    const int start = int(1.3 * 44100.0);
    for (int i = start; i < start + 882; ++i)
        crossings += (out[std::size_t(i)] < 0.0f) != (out[std::size_t(i + 1)] < 0.0f) ? 1 : 0;
    EXPECT_NEAR(crossings, 40, 1);
}

TEST(SyncMarker, AddsToEveryChannelAndRestartBeginsAgain)
{
    SyncMarker marker;
    marker.prepare(48000.0);
    marker.restart();
    juce::AudioBuffer<float> buffer(2, 480);
    buffer.clear();
    buffer.setSample(1, 200, 1.0f);
    marker.render(buffer);
    EXPECT_EQ(buffer.getSample(0, 100), buffer.getSample(1, 100));
    EXPECT_NE(buffer.getSample(0, 100), 0.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 200), 1.0f + buffer.getSample(0, 200)) << "added, not replaced";

    renderMarker(marker, 48000, 480);
    marker.restart();
    const auto again = renderMarker(marker, 480, 480);
    EXPECT_NEAR(again[100], buffer.getSample(0, 100), 1e-6f);
}
} // namespace
} // namespace veltrane
