#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrane::testing
{
constexpr double twoPi = 6.283185307179586476925286766559;

inline std::vector<float> sine(double frequencyHz, double sampleRate, double amplitude, int numSamples,
                               double phase = 0.0)
{
    std::vector<float> out(static_cast<std::size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(twoPi * frequencyHz * i / sampleRate + phase));
    return out;
}

inline void addSine(std::vector<float>& signal, double frequencyHz, double sampleRate, double amplitude,
                    double phase = 0.0)
{
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] += static_cast<float>(amplitude * std::sin(twoPi * frequencyHz * static_cast<double>(i) / sampleRate
                                                             + phase));
}

// Uniform white noise in [-amplitude, amplitude], the same sequence for every seed.
inline std::vector<float> whiteNoise(double amplitude, int numSamples, std::uint32_t seed = 12345u)
{
    std::vector<float> out(static_cast<std::size_t>(numSamples));
    std::uint32_t state = seed;
    for (auto& x : out)
    {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(amplitude * (static_cast<double>(state) / 2147483648.0 - 1.0));
    }
    return out;
}

inline double gainToDb(double gain) { return 20.0 * std::log10(gain); }
} // namespace veltrane::testing
