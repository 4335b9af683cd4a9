#pragma once

// Test signals and the measurements the module tests share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace veltrane::fx::testing
{
constexpr double kPi = 3.141592653589793;

inline std::vector<float> noise(std::size_t count, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (auto& sample : samples)
        sample = distribution(generator);
    return samples;
}

inline std::vector<float> sine(std::size_t count, double frequency, double rate, double amplitude)
{
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n)
        samples[n] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(n) / rate));
    return samples;
}

// Amplitude of the frequency component over [from, from + count), by correlation with a sine and a cosine; count
// should hold whole periods.
inline double amplitudeAt(const std::vector<float>& samples, std::size_t from, std::size_t count, double frequency,
                          double rate)
{
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = from; n < from + count; ++n)
    {
        const double phase = 2.0 * kPi * frequency * static_cast<double>(n) / rate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(count);
}

inline double peak(const std::vector<float>& samples, std::size_t from, std::size_t count)
{
    double p = 0.0;
    for (std::size_t n = from; n < from + count && n < samples.size(); ++n)
        p = std::max(p, static_cast<double>(std::fabs(samples[n])));
    return p;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

inline double energy(const std::vector<float>& samples, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}
} // namespace veltrane::fx::testing
