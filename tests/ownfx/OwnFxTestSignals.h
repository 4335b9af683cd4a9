#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrane::testing
{
// A repeatable broadband test signal: two tones plus white noise, about 0.5 peak.
inline std::vector<float> testSignal(int numSamples, double sampleRate, std::uint32_t seed)
{
    std::vector<float> samples(static_cast<std::size_t>(numSamples));
    std::uint32_t state = seed * 2654435761u + 1u;
    const double twoPi = 6.283185307179586;

    for (int i = 0; i < numSamples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        const double t = i / sampleRate;
        samples[static_cast<std::size_t>(i)] =
            static_cast<float>(0.2 * std::sin(twoPi * 220.0 * t) + 0.15 * std::sin(twoPi * 3100.0 * t) + 0.15 * noise);
    }

    return samples;
}

inline std::vector<float> sineSignal(int numSamples, double sampleRate, double frequency, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
        samples[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(6.283185307179586 * frequency * i / sampleRate));
    return samples;
}

inline double rms(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Distance between two phases on the unit circle of cycles.
inline double cyclicDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 1.0);
    return std::min(d, 1.0 - d);
}

// Runs an effect over whole signals in blocks of the given size.
template <typename Effect>
void processInBlocks(Effect& effect, std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    const int total = static_cast<int>(left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min(blockSize, total - start);
        effect.process(left.data() + start, right.data() + start, n);
    }
}
} // namespace veltrane::testing
