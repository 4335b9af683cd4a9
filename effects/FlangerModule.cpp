#include "effects/FlangerModule.h"

#include "effects/InterpolatedTap.h"
#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace veltrane::fx
{
namespace
{
constexpr std::int32_t kLineMask = kFlangerLineLength - 1;

const ModuleValueName kInvertNames[] = {{"linear", nullptr}, {"invert", nullptr}, {nullptr, nullptr}};

FlangerModule& flanger(EffectModuleDescriptor* handle)
{
    return moduleState<FlangerModule>(handle);
}

void clearState(EffectModuleDescriptor* handle)
{
    auto& m = flanger(handle);
    std::fill(std::begin(m.lineLeft), std::end(m.lineLeft), 0.0);
    std::fill(std::begin(m.lineRight), std::end(m.lineRight), 0.0);
    m.lfo = {};
    m.previousLeft = 0.0;
    m.previousRight = 0.0;
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = flanger(handle);
    m.rate = std::clamp(static_cast<double>(rateHz), 1.0, 192000.0);
    m.radiansPerBpmSample = 0.10471976 / m.rate;
    m.writeIndex = 0;
    clearState(handle);
}

void processStereo(std::int32_t count, const float* inputLeft, const float* inputRight, float* outputLeft,
                   float* outputRight, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = flanger(handle);

    const double inputGain = std::pow(10.0, 0.05 * static_cast<double>(m.level));
    const double wet = m.invert >= 0.5f ? -static_cast<double>(m.depth) : static_cast<double>(m.depth);
    const double feedback = m.feedback;
    const RotationStep step = rotationStep(static_cast<double>(m.lfoBpm) * m.radiansPerBpmSample);
    const double offset = 0.001 * static_cast<double>(m.delayOffset);
    const double halfSweep = 0.0005 * static_cast<double>(m.delayWidth);

    for (std::int32_t i = 0; i < count; ++i)
    {
        const double xL = inputLeft[i];
        const double xR = inputRight[i];
        advanceLfo(m.lfo, step);

        m.lineLeft[m.writeIndex] = feedback * m.previousLeft - inputGain * xL;
        const double delayLeft = m.rate * (offset + halfSweep * (1.0 + m.lfo.sine));
        m.previousLeft = readInterpolatedTap(m.lineLeft, kLineMask, m.writeIndex, delayLeft, kFlangerMaxTap);
        outputLeft[i] = static_cast<float>(0.5 * (wet * m.previousLeft + inputGain * xL));

        m.lineRight[m.writeIndex] = feedback * m.previousRight - inputGain * xR;
        const double delayRight = m.rate * (offset + halfSweep * (1.0 + m.lfo.cosine));
        m.previousRight = readInterpolatedTap(m.lineRight, kLineMask, m.writeIndex, delayRight, kFlangerMaxTap);
        outputRight[i] = static_cast<float>(0.5 * (wet * m.previousRight + inputGain * xR));

        m.writeIndex = (m.writeIndex + 1) & kLineMask;
    }
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = flanger(registrar.module);
    const auto add = registrar.registerVariable;
    add("flanger.depth", "Depth", "S", "", &m.depth, 1.0f, 0.0f, 1.0f, 0.01f, nullptr);
    add("flanger.feedback gain", "Feedback", "S", "", &m.feedback, 0.0f, 0.0f, 1.0f, 0.01f, nullptr);
    add("flanger.flange delay offset", "Offset", "S", "", &m.delayOffset, 1.0f, 0.0f, 20.0f, 0.01f, nullptr);
    add("flanger.flange delay", "Delay", "S", "", &m.delayWidth, 10.0f, 0.0f, 20.0f, 0.01f, nullptr);
    add("flanger.invert", "Invert", "B", "", &m.invert, 0.0f, 0.0f, 1.0f, 1.0f, kInvertNames);
    add("flanger.level", "Level", "S", "", &m.level, 0.0f, -60.0f, 10.0f, 0.1f, nullptr);
    add("flanger.lfobpm", "BPM", "S", "LFO in Beats per Minute", &m.lfoBpm, 24.0f, 24.0f, 360.0f, 1.0f, nullptr);
    return 0;
}
} // namespace

EffectModuleDescriptor* makeFlangerModule()
{
    return newModuleRecord<FlangerModule>({"flanger", "Flanger", "Modulation"},
                                          stereoFunctions(processStereo, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
