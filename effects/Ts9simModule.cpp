#include "effects/Ts9simModule.h"

#include "effects/DriveTable.h"
#include "effects/ModuleRecord.h"
#include "effects/OversampledBlock.h"
#include "effects/Ts9simClipTable.h"

#include <algorithm>
#include <cmath>

namespace veltrane::fx
{
namespace
{
constexpr std::int32_t kInternalRate = 96000;
constexpr double kPi = 3.141592653589793;

Ts9simModule& ts9sim(EffectModuleDescriptor* handle)
{
    return moduleState<Ts9simModule>(handle);
}

void clearState(EffectModuleDescriptor* handle)
{
    ts9sim(handle).state = Ts9simState{};
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = ts9sim(handle);
    m.resampler.setup(rateHz, kInternalRate);
    m.constants = ts9simRateConstants(static_cast<double>(kInternalRate));
    clearState(handle);
}

void processMono(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = ts9sim(handle);
    processOversampled(m.resampler, count, input, output,
                       [&m](std::int32_t n, float* internal) { ts9simProcessInternal(m, n, internal, internal); });
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = ts9sim(registrar.module);
    const auto add = registrar.registerVariable;
    add("ts9sim.drive", "Drive", "S", "", &m.drive, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    add("ts9sim.level", "Level", "S", "", &m.level, -16.0f, -20.0f, 4.0f, 0.1f, nullptr);
    add("ts9sim.tone", "Tone", "SL", "", &m.tone, 400.0f, 100.0f, 1000.0f, 1.03f, nullptr);
    return 0;
}
} // namespace

Ts9simRate ts9simRateConstants(double rate)
{
    Ts9simRate c;
    c.rate = std::clamp(rate, 1.0, 192000.0);
    c.k = 9.4e-8 * c.rate;
    const double leg = 0.0004418 * c.rate;
    c.m = 1.0 - leg;
    c.n = 1.0 / (1.0 + leg);
    c.piOverRate = kPi / c.rate;
    return c;
}

double ts9simDiodeVoltage(double d)
{
    const double u = compressDriveInput(std::fabs(d));
    return signOf(d) * std::fabs(lookupDriveTable(kTs9simClipTable, kDriveTableStep * u));
}

void ts9simProcessInternal(Ts9simModule& m, std::int32_t count, const float* input, float* output)
{
    const Ts9simRate& c = m.constants;
    Ts9simState& s = m.state;
    const double e = std::pow(10.0, 0.05 * static_cast<double>(m.level));
    const double g = c.k * (500000.0 * static_cast<double>(m.drive) + 55700.0);
    const double K = 1.0 / std::tan(c.piOverRate * static_cast<double>(m.tone));

    for (std::int32_t i = 0; i < count; ++i)
    {
        const double x = input[i];
        s.o = c.n * ((1.0 + g) * x + (1.0 - g) * s.xp - c.m * s.o);
        const double w = x + ts9simDiodeVoltage(s.o - x);
        s.r = (w + s.wp - (1.0 - K) * s.r) / (1.0 + K);
        s.t = 0.999 * s.t + 0.001 * e;
        output[i] = static_cast<float>(s.t * s.r);
        s.xp = x;
        s.wp = w;
    }
}

EffectModuleDescriptor* makeTs9simModule()
{
    return newModuleRecord<Ts9simModule>({"ts9sim", "Tube Screamer", "Distortion"},
                                         monoFunctions(processMono, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
