#include "effects/ChorusModule.h"

#include "effects/ChorusSineTable.h"
#include "effects/InterpolatedTap.h"
#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace veltrane::fx
{
namespace
{
constexpr std::int32_t kLineMask = kChorusLineLength - 1;
constexpr std::int32_t kTableMask = kChorusSineTableSize - 1;

ChorusModule& chorus(EffectModuleDescriptor* handle)
{
    return moduleState<ChorusModule>(handle);
}

void clearLines(ChorusModule& m)
{
    if (m.lineLeft != nullptr)
        std::memset(m.lineLeft, 0, sizeof(float) * kChorusLineLength);
    if (m.lineRight != nullptr)
        std::memset(m.lineRight, 0, sizeof(float) * kChorusLineLength);
}

void releaseLines(ChorusModule& m)
{
    delete[] m.lineLeft;
    delete[] m.lineRight;
    m.lineLeft = nullptr;
    m.lineRight = nullptr;
    m.active = false;
}

void clearState(EffectModuleDescriptor* handle)
{
    auto& m = chorus(handle);
    clearLines(m);
    m.phase = 0.0f;
    m.smoothedDelay = 0.0f;
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = chorus(handle);
    const float fs = std::clamp(static_cast<float>(rateHz), 1.0f, 192000.0f);
    m.inverseRate = 1.0f / fs;
    m.halfRate = 0.5f * fs;
    m.sineTable = chorusSineTable();
    m.writeIndex = 0;
    clearState(handle);
}

std::int32_t activate(bool start, EffectModuleDescriptor* handle)
{
    auto& m = chorus(handle);
    if (!start)
    {
        releaseLines(m);
        return 0;
    }
    if (m.active)
        return 0;
    if (m.lineLeft == nullptr)
        m.lineLeft = new (std::nothrow) float[kChorusLineLength];
    if (m.lineRight == nullptr)
        m.lineRight = new (std::nothrow) float[kChorusLineLength];
    if (m.lineLeft == nullptr || m.lineRight == nullptr)
    {
        // Without its memory the module stays inactive and passes the dry signal through.
        releaseLines(m);
        return -1;
    }
    m.active = true;
    clearState(handle);
    return 0;
}

void processStereo(std::int32_t count, const float* inputLeft, const float* inputRight, float* outputLeft,
                   float* outputRight, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = chorus(handle);
    if (!m.active || m.sineTable == nullptr)
    {
        if (outputLeft != inputLeft)
            std::memmove(outputLeft, inputLeft, sizeof(float) * static_cast<std::size_t>(count));
        if (outputRight != inputRight)
            std::memmove(outputRight, inputRight, sizeof(float) * static_cast<std::size_t>(count));
        return;
    }

    const float delay = m.delay;
    const float depth = m.depth;
    const float level = m.level;
    const float increment = m.freq * m.inverseRate;

    for (std::int32_t i = 0; i < count; ++i)
    {
        const float xL = inputLeft[i];
        const float xR = inputRight[i];

        m.lineLeft[m.writeIndex] = xL;
        const float next = m.phase + increment;
        m.phase = next > 0.0f && next < 1.0f ? next : next - std::floor(next);
        const float lfoLeft = chorusLfoValue(m.sineTable, m.phase);
        m.smoothedDelay = 0.999f * m.smoothedDelay + 0.001f * delay;
        const float delayLeft = m.halfRate * m.smoothedDelay * (1.0f + depth * lfoLeft);
        const float wetLeft = readInterpolatedTap(m.lineLeft, kLineMask, m.writeIndex, delayLeft, kChorusMaxTap);
        outputLeft[i] = xL + level * wetLeft;

        m.lineRight[m.writeIndex] = xR;
        const float lfoRight = chorusLfoValue(m.sineTable, m.phase + 0.25f);
        const float delayRight = m.halfRate * m.smoothedDelay * (1.0f + depth * lfoRight);
        const float wetRight = readInterpolatedTap(m.lineRight, kLineMask, m.writeIndex, delayRight, kChorusMaxTap);
        outputRight[i] = xR + level * wetRight;

        m.writeIndex = (m.writeIndex + 1) & kLineMask;
    }
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = chorus(registrar.module);
    const auto add = registrar.registerVariable;
    add("chorus.delay", "Delay", "S", "", &m.delay, 0.02f, 0.0f, 0.2f, 0.01f, nullptr);
    add("chorus.depth", "Depth", "S", "", &m.depth, 0.02f, 0.0f, 1.0f, 0.01f, nullptr);
    add("chorus.freq", "Freq", "S", "", &m.freq, 3.0f, 0.0f, 10.0f, 0.01f, nullptr);
    add("chorus.level", "Level", "S", "", &m.level, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    return 0;
}

void deleteInstance(EffectModuleDescriptor* handle)
{
    auto* m = static_cast<ChorusModule*>(handle);
    releaseLines(*m);
    delete m;
}
} // namespace

float chorusLfoValue(const float* sineTable, float phase)
{
    // A phase within the first cycle needs no wrap (the left LFO's always is).
    const float wrapped = phase > 0.0f && phase < 1.0f ? phase : phase - std::floor(phase);
    float position = wrapped * static_cast<float>(kChorusSineTableSize);
    if (!(position >= 0.0f && position < static_cast<float>(kChorusSineTableSize)))
        position = 0.0f; // a NaN phase, or a fraction that rounded up to a whole cycle
    // Not negative here, so truncating is flooring.
    const float whole = static_cast<float>(static_cast<std::int32_t>(position));
    const float fraction = position - whole;
    const auto index = static_cast<std::int32_t>(whole) & kTableMask;
    return sineTable[index] * (1.0f - fraction) + sineTable[(index + 1) & kTableMask] * fraction;
}

EffectModuleDescriptor* makeChorusModule()
{
    return newModuleRecord<ChorusModule>(
        {"chorus", "Chorus", "Modulation"},
        stereoFunctions(processStereo, setSampleRate, registerVariables, clearState)
            .withActivate(activate)
            .withDeleteInstance(deleteInstance));
}
} // namespace veltrane::fx
