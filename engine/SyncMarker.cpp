#include "engine/SyncMarker.h"

#include <cmath>

namespace veltrane
{
void SyncMarker::prepare(double rate) noexcept
{
    sampleRate = rate;
    length = std::int64_t(syncMarkerSeconds * rate);
    position = length;
    active = false;
    restartRequested = false;
}

void SyncMarker::restart() noexcept
{
    restartRequested = true;
    active = true;
}

double SyncMarker::fadeFor(double n, double duration, double edge) noexcept
{
    if (edge <= 0.0)
        return 1.0;
    if (n < edge)
        return 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * n / edge);
    if (duration - n < edge)
        return 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * (duration - n) / edge);
    return 1.0;
}

void SyncMarker::render(juce::AudioBuffer<float>& buffer) noexcept
{
    if (restartRequested.exchange(false))
        position = 0;
    const int n = buffer.getNumSamples();
    if (active)
    {
        const double fs = sampleRate;
        const double edge = edgeSeconds * fs;
        for (int i = 0; i < n; ++i)
        {
            const std::int64_t p = position + i;
            if (p >= length)
                break;
            for (const auto& tone : syncMarkerTones)
            {
                const double since = double(p) - tone.startSeconds * fs;
                const double duration = tone.durationSeconds * fs;
                if (since < 0.0 || since >= duration)
                    continue;
                const double wave = std::sin(2.0 * juce::MathConstants<double>::pi * tone.frequencyHz * since / fs);
                const float value = float(wave * fadeFor(since, duration, edge) * double(tone.gain));
                if (value != 0.0f)
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        buffer.addSample(ch, i, value);
                break;
            }
        }
    }
    position += n;
    if (position >= length)
        active = false;
}
} // namespace veltrane
