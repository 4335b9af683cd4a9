#include "effects/AutoWahModule.h"

#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>

namespace veltrane::fx
{
namespace
{
AutoWahModule& self(EffectModuleDescriptor* module) { return moduleState<AutoWahModule>(module); }

void clearState(EffectModuleDescriptor* module)
{
    auto& m = self(module);
    m.peak = 0.0f;
    m.envelope = 0.0f;
    m.a1 = 0.0f;
    m.a2 = 0.0f;
    m.gain = 0.0f;
    m.y1 = 0.0f;
    m.y2 = 0.0f;
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* module)
{
    auto& m = self(module);
    const float fs = static_cast<float>(std::clamp(static_cast<double>(rateHz), 1.0, 192000.0));
    m.peakDecay = std::exp(-10.0f / fs);
    m.smoothing = std::exp(-100.0f / fs);
    m.bandwidth = 1413.7167f / fs; // 2 pi x 225 Hz
    m.centre = 2827.4333f / fs;    // 2 pi x 450 Hz
    clearState(module);
}

void process(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* module)
{
    if (count <= 0)
        return;
    auto& m = self(module);
    const float wet = *m.wetDrySource;
    const float wah = *m.wahSource;
    const float inputGain = 0.01f * wet * *m.levelSource;
    const float dryGain = 2.0f - 0.01f * wet - wah;
    const float c1 = m.peakDecay, c2 = m.smoothing, w1 = m.bandwidth, w2 = m.centre;

    float e1 = m.peak, e2 = m.envelope, a1 = m.a1, a2 = m.a2, g = m.gain, y1 = m.y1, y2 = m.y2;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float x = input[i];
        const float magnitude = std::abs(x);
        e1 = std::max(magnitude, c1 * e1 + (1.0f - c1) * magnitude); // instant attack
        e2 = (1.0f - c2) * e1 + c2 * e2;
        const float v = std::min(e2, 1.0f);
        const float q = std::exp2(2.3f * v);
        const float radius = 1.0f - q * w1 / std::exp2(2.0f * (1.0f - v) + 1.0f);
        a2 = 0.999f * a2 + 0.001f * radius * radius;
        a1 = 0.999f * a1 - 0.002f * radius * std::cos(q * w2);
        g = 0.999f * g + 0.0001f * std::exp2(2.0f * v);
        const float y = inputGain * x * g - (a1 * y1 + a2 * y2);
        // The difference removes the resonator's response at DC.
        output[i] = (y - y1) * wah + x * dryGain;
        y2 = y1;
        y1 = y;
    }
    m.peak = e1;
    m.envelope = e2;
    m.a1 = a1;
    m.a2 = a2;
    m.gain = g;
    m.y1 = y1;
    m.y2 = y2;
}

std::int32_t registerVariables(const ModuleRegistrar& r)
{
    auto& m = self(r.module);
    // Read through what the host hands back; a host that hands back nothing leaves the module its own floats.
    auto bind = [](float* returned, float& own) { return returned != nullptr ? returned : &own; };
    m.levelSource = bind(r.registerVariable("crybaby.level", "", "SA", "", &m.level, 0.1f, 0.0f, 1.0f, 0.01f, nullptr),
                         m.level);
    m.wahSource = bind(r.registerVariable("crybaby.wah", "", "SA", "", &m.wah, 0.0f, 0.0f, 1.0f, 0.01f, nullptr), m.wah);
    m.wetDrySource = bind(
        r.registerVariable("crybaby.wet_dry", "dry/wet", "SA", "", &m.wetDry, 100.0f, 0.0f, 100.0f, 1.0f, nullptr),
        m.wetDry);
    return 0;
}
} // namespace

EffectModuleDescriptor* makeAutoWahModule()
{
    return newModuleRecord<AutoWahModule>({"auto", "auto"},
                                          monoFunctions(process, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
