#pragma once

// A minimal host for the drive pedals' own tests: one instance through the host order (factory, sample rate,
// registration with the defaults stored, clear), deleted at the end; and the signal measurements the tests share.

#include "effects/EffectModuleDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace veltrane::fx::drivetest
{
constexpr double kPi = 3.141592653589793;

inline float* storeDefault(const char*, const char*, const char*, const char*, float* variable, float defaultValue,
                           float, float, float, const ModuleValueName*)
{
    if (variable != nullptr)
        *variable = defaultValue;
    return variable;
}

class HostedModule
{
public:
    HostedModule(EffectModuleDescriptor* (*factory)(), std::int32_t rateHz) : module(factory())
    {
        if (module == nullptr)
            return;
        module->setSampleRate(rateHz, module);
        const ModuleRegistrar registrar{module, storeDefault, storeDefault, storeDefault};
        module->registerVariables(registrar);
        module->clearState(module);
    }
    ~HostedModule()
    {
        if (module != nullptr)
            module->deleteInstance(module);
    }
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;

    template <typename Module>
    Module& state()
    {
        return moduleState<Module>(module);
    }

    void process(std::vector<float>& samples, std::size_t from = 0, std::size_t count = SIZE_MAX)
    {
        count = std::min(count, samples.size() - from);
        module->processMono(static_cast<std::int32_t>(count), samples.data() + from, samples.data() + from, module);
    }

    // In blocks of blockSize, in place.
    void processInBlocks(std::vector<float>& samples, std::size_t blockSize)
    {
        for (std::size_t at = 0; at < samples.size(); at += blockSize)
            process(samples, at, blockSize);
    }

    EffectModuleDescriptor* const module;
};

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

// Fixed points of a clipping table and whether it is strictly monotone in the given direction.
struct TablePoint
{
    int index;
    float value;
};

inline void expectTable(const float* table, const std::vector<TablePoint>& points, double tolerance, bool rising)
{
    for (const auto& point : points)
        EXPECT_NEAR(table[point.index], point.value, tolerance) << "point " << point.index;
    for (int i = 0; i + 1 < 100; ++i)
    {
        if (rising)
            EXPECT_LT(table[i], table[i + 1]) << "between points " << i << " and " << i + 1;
        else
            EXPECT_GT(table[i], table[i + 1]) << "between points " << i << " and " << i + 1;
    }
}

// Second differences stay small against the first: no kinks between the fixed points.
inline double largestBend(const float* table)
{
    double worst = 0.0;
    for (int i = 1; i + 1 < 100; ++i)
    {
        const double left = table[i] - table[i - 1];
        const double right = table[i + 1] - table[i];
        worst = std::max(worst, std::fabs(right - left) / std::max(std::fabs(left), std::fabs(right)));
    }
    return worst;
}
} // namespace veltrane::fx::drivetest
