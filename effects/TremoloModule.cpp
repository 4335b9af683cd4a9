#include "effects/TremoloModule.h"

#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace veltrane::fx
{
namespace
{
constexpr double kLn12 = 2.4849066;       // the cell's time constant falls twelvefold from dark to fully lit
constexpr double kLnDarkOhms = 13.815511; // ln 1e6: 1 Mohm when dark
constexpr double kE = 2.718281828459045;
constexpr double kDividerOhms = 2700.0;
constexpr double kPi = 3.141592653589793;

const ModuleValueName kShapeNames[] = {
    {"triangle", nullptr}, {"sine", nullptr}, {"square", nullptr}, {nullptr, nullptr}};

TremoloModule& tremolo(EffectModuleDescriptor* handle)
{
    return moduleState<TremoloModule>(handle);
}

double cellTimeConstant(double cell)
{
    return 0.06 * std::exp(-kLn12 * cell);
}

// LFO value 0..1 for the selected shape; the sine and the square follow the triangle's phase.
double lfoValue(int shape, std::int32_t count, std::int32_t halfPeriod)
{
    const double ramp = static_cast<double>(count) / static_cast<double>(halfPeriod);
    switch (shape)
    {
    case 1:
        return 0.5 - 0.5 * std::cos(kPi * ramp);
    case 2:
        return ramp >= 0.5 ? 1.0 : 0.0;
    default:
        return ramp;
    }
}

void clearState(EffectModuleDescriptor* handle)
{
    auto& m = tremolo(handle);
    m.direction = 0;
    m.count = 0;
    m.cell = 0.0;
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = tremolo(handle);
    const double fs = std::clamp(static_cast<double>(rateHz), 1.0, 192000.0);
    m.samplePeriod = 1.0 / fs;
    m.halfRate = 0.5 * fs;
    clearState(handle);
}

// Advances the modulator by count samples and hands apply(i, gain) the gain of each. The modulator never looks at
// the audio, so one run can serve any number of channels.
template <typename ApplyGain>
void runModulator(TremoloModule& m, std::int32_t count, ApplyGain&& apply)
{
    const double depth = m.depth;
    const double wet = static_cast<double>(m.wetDry) / 100.0;
    const std::int32_t halfPeriod = tremoloHalfPeriod(m.halfRate, m.freq);
    const int shape = m.shape >= 1.5f ? 2 : (m.shape >= 0.5f ? 1 : 0);
    const double T = m.samplePeriod;

    if (!(depth == m.cacheDepth && shape == m.cacheShape && halfPeriod == m.cacheHalfPeriod))
    {
        std::fill(std::begin(m.driveCache), std::end(m.driveCache), -1.0);
        m.cacheDepth = depth;
        m.cacheShape = shape;
        m.cacheHalfPeriod = halfPeriod;
    }

    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t position = advanceTremoloTriangle(m, halfPeriod);
        const bool cached = position >= 0 && position < kTremoloDriveCacheSize;
        double drive = cached ? m.driveCache[position] : -1.0;
        if (drive < 0.0)
        {
            const double v = lfoValue(shape, position, halfPeriod);
            drive = std::pow(std::max(0.0, 1.0 - depth * (1.0 - v)), 1.9);
            if (cached)
                m.driveCache[position] = drive;
        }

        m.cell *= 1.0 - T / (cellTimeConstant(m.cell) + T);
        m.cell += T * drive / (cellTimeConstant(m.cell) + T);

        const double resistance = std::exp(kLnDarkOhms / std::log(8.5519675 * m.cell + kE));
        apply(i, 1.0 - wet + wet * kDividerOhms / (resistance + kDividerOhms));
    }
}

void processMono(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    runModulator(tremolo(handle), count, [input, output](std::int32_t i, double gain) {
        output[i] = static_cast<float>(static_cast<double>(input[i]) * gain);
    });
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = tremolo(registrar.module);
    const auto add = registrar.registerVariable;
    add("tremolo.SINE", "", "B", "", &m.shape, 0.0f, 0.0f, 1.0f, 1.0f, kShapeNames);
    add("tremolo.depth", "Depth", "S", "", &m.depth, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    add("tremolo.freq", "Freq", "S", "", &m.freq, 5.0f, 0.1f, 50.0f, 0.1f, nullptr);
    add("tremolo.wet_dry", "Dry/Wet", "S", "percentage of processed signal in output signal", &m.wetDry, 100.0f,
        0.0f, 100.0f, 1.0f, nullptr);
    return 0;
}
} // namespace

std::int32_t tremoloHalfPeriod(double halfRate, float freq)
{
    // A rate the host wrote outside the variable's range (0, negative, NaN) stops the LFO instead of overflowing.
    constexpr double kLongest = 1 << 30;
    const double samples = halfRate / static_cast<double>(freq);
    if (std::isnan(samples) || samples < 0.0)
        return static_cast<std::int32_t>(kLongest);
    if (samples < 1.0)
        return 1;
    return static_cast<std::int32_t>(std::min(samples, kLongest));
}

std::int32_t advanceTremoloTriangle(TremoloModule& m, std::int32_t halfPeriod)
{
    const std::int32_t limit = m.direction <= 0 ? 1 : halfPeriod;
    m.direction = m.count < limit ? 1 : -1;
    m.count += m.direction;
    return m.count;
}

bool processTremoloPair(EffectModuleDescriptor* handle, std::int32_t count, float* left, float* right)
{
    if (handle == nullptr || handle->processMono != processMono)
        return false;
    if (count > 0)
        runModulator(tremolo(handle), count, [left, right](std::int32_t i, double gain) {
            left[i] = static_cast<float>(static_cast<double>(left[i]) * gain);
            right[i] = static_cast<float>(static_cast<double>(right[i]) * gain);
        });
    return true;
}

EffectModuleDescriptor* makeTremoloModule()
{
    return newModuleRecord<TremoloModule>({"tremolo", "Tremolo", "Modulation"},
                                          monoFunctions(processMono, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
