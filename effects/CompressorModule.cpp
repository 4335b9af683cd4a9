#include "effects/CompressorModule.h"

#include "effects/CompressorGain.h"
#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>

namespace veltrane::fx
{
namespace
{
// Registered ranges; values a host writes outside them are pulled back in, so a ratio below 1 or a negative knee
// cannot make the gain curve divide by zero.
constexpr float kAttackMax = 1.0f, kKneeMax = 20.0f, kRatioMin = 1.0f, kRatioMax = 20.0f, kReleaseMax = 10.0f,
                kThresholdMin = -96.0f, kThresholdMax = 10.0f, kMeterMax = 40.0f;

CompressorModule& self(EffectModuleDescriptor* module) { return moduleState<CompressorModule>(module); }

void clearState(EffectModuleDescriptor* module)
{
    auto& c = self(module);
    c.level = 0.0;
    c.envelope = 0.0;
    c.meter = 0.0f;
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* module)
{
    auto& c = self(module);
    const double fs = std::clamp(static_cast<double>(rateHz), 1.0, 192000.0);
    c.samplePeriod = 1.0 / fs;
    c.detectorCoefficient = std::exp(-10.0 / fs);
    clearState(module);
}

void process(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* module)
{
    if (count <= 0)
        return;
    auto& c = self(module);
    const double threshold = std::clamp(c.threshold, kThresholdMin, kThresholdMax);
    const double knee = std::clamp(c.knee, 0.0f, kKneeMax);
    const double ratio = std::clamp(c.ratio, kRatioMin, kRatioMax);
    const double T = c.samplePeriod;
    // Time constants are floored at one sample, so an attack of 0 still smooths (coefficient e^-1).
    const double attackCoefficient = std::exp(-T / std::max(static_cast<double>(std::min(c.attack, kAttackMax)), T));
    const double releaseCoefficient =
        std::exp(-T / std::max(static_cast<double>(std::min(c.release, kReleaseMax)), T));
    const double detector = c.detectorCoefficient;

    double level = c.level;
    double envelope = c.envelope;
    double lowestGain = 0.0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const double x = input[i];
        // The tiny offset keeps the detector out of denormals in silence.
        level = detector * level + (1.0 - detector) * std::abs(x + 1e-20);
        const double alpha = envelope < level ? attackCoefficient : releaseCoefficient;
        envelope = alpha * envelope + (1.0 - alpha) * level;
        const double gainDb = compressorGainDb(envelope, threshold, knee, ratio);
        lowestGain = std::min(lowestGain, gainDb);
        output[i] = static_cast<float>(x * std::pow(10.0, 0.05 * gainDb));
    }
    c.level = level;
    c.envelope = envelope;
    c.meter = static_cast<float>(std::min(-lowestGain, static_cast<double>(kMeterMax)));
}

std::int32_t registerVariables(const ModuleRegistrar& r)
{
    auto& c = self(r.module);
    r.registerVariable("compressor.attack", "Attack", "S", "", &c.attack, 0.002f, 0.0f, kAttackMax, 0.001f, nullptr);
    r.registerVariable("compressor.knee", "Knee", "S", "", &c.knee, 3.0f, 0.0f, kKneeMax, 0.1f, nullptr);
    r.registerVariable("compressor.ratio", "Ratio", "S", "", &c.ratio, 2.0f, kRatioMin, kRatioMax, 0.1f, nullptr);
    r.registerVariable("compressor.release", "Release", "S", "", &c.release, 0.5f, 0.0f, kReleaseMax, 0.01f,
                       nullptr);
    r.registerVariable("compressor.threshold", "Threshold", "S", "", &c.threshold, -20.0f, kThresholdMin,
                       kThresholdMax, 0.1f, nullptr);
    r.registerVariable("compressor.v1", "", "SOLN", "", &c.meter, 0.0f, 0.0f, kMeterMax, 0.0f, nullptr);
    return 0;
}
} // namespace

EffectModuleDescriptor* makeCompressorModule()
{
    return newModuleRecord<CompressorModule>({"compressor", "Compressor", "Guitar Effects"},
                                             monoFunctions(process, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
