#include "effects/PhaserModule.h"

#include "effects/ModuleRecord.h"

#include <algorithm>
#include <cmath>

namespace veltrane::fx
{
namespace
{
constexpr float kTwoPi = 6.28318531f;
constexpr float kPi = 3.14159265f;

const ModuleValueName kVibratoNames[] = {{"direct ", nullptr}, {" vibrato", nullptr}, {nullptr, nullptr}};
const ModuleValueName kInvertNames[] = {{"linear", nullptr}, {"invert", nullptr}, {nullptr, nullptr}};

PhaserModule& phaser(EffectModuleDescriptor* handle)
{
    return moduleState<PhaserModule>(handle);
}

// Per-block constants of the all-pass chain.
struct Chain
{
    float inputGain;
    float feedback;
    float dryWeight;
    float wetWeight;
    float sweepBase;                    // rad/s at the top of the LFO
    float sweepSpan;                    // rad/s per unit of LFO travel
    float angleScale[kPhaserSections];  // m^j * T: radians per sample per rad/s, for each section
    float radius2;                      // 2 rho
    float radiusSquared;                // rho^2
};

float runChannel(PhaserChannel& channel, const Chain& chain, float x, double lfoValue)
{
    const float omega = chain.sweepBase + chain.sweepSpan * (1.0f - static_cast<float>(lfoValue));
    float u = chain.inputGain * x + chain.feedback * channel.previousOutput;
    for (int s = 0; s < kPhaserSections; ++s)
    {
        const float coupling = chain.radius2 * std::cos(omega * chain.angleScale[s]);
        const float p1 = channel.past1[s];
        const float p2 = channel.past2[s];
        const float w = u + coupling * p1 - chain.radiusSquared * p2;
        u = chain.radiusSquared * w - coupling * p1 + p2;
        channel.past2[s] = p1;
        channel.past1[s] = w;
    }
    channel.previousOutput = u;
    return chain.inputGain * x * chain.dryWeight + chain.wetWeight * u;
}

void clearState(EffectModuleDescriptor* handle)
{
    auto& m = phaser(handle);
    m.lfo = {};
    m.left = {};
    m.right = {};
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = phaser(handle);
    const float fs = std::clamp(static_cast<float>(rateHz), 1.0f, 192000.0f);
    m.radiansPerBpmSample = 0.10471976f / fs;
    m.samplePeriod = 1.0f / fs;
    m.piOverRate = kPi / fs;
    clearState(handle);
}

void processStereo(std::int32_t count, const float* inputLeft, const float* inputRight, float* outputLeft,
                   float* outputRight, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = phaser(handle);

    const bool vibrato = m.vibratoMode >= 0.5f;
    const float k = vibrato ? 1.0f : 0.5f * m.depth;
    Chain chain{};
    chain.inputGain = std::pow(10.0f, 0.05f * m.level);
    chain.feedback = m.feedback;
    chain.dryWeight = 1.0f - k;
    chain.wetWeight = m.invert >= 0.5f ? -k : k;
    const float fmin = m.minNotchFreq;
    const float fmax = std::max(m.maxNotchFreq, fmin);
    chain.sweepBase = kTwoPi * fmin;
    chain.sweepSpan = kPi * (fmax - fmin);
    float scale = m.samplePeriod;
    for (int s = 0; s < kPhaserSections; ++s)
    {
        scale *= m.notchRatio;
        chain.angleScale[s] = scale;
    }
    const float rho = std::exp(-m.piOverRate * m.notchWidth);
    chain.radius2 = 2.0f * rho;
    chain.radiusSquared = rho * rho;

    renormaliseLfo(m.lfo);
    const RotationStep step = rotationStep(static_cast<double>(m.lfoBpm) * static_cast<double>(m.radiansPerBpmSample));

    // Locals for the block: the outputs are floats like the sections' state, so every store would otherwise make
    // the compiler reload that state from the module.
    RotationLfo lfo = m.lfo;
    PhaserChannel left = m.left;
    PhaserChannel right = m.right;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float xL = inputLeft[i];
        const float xR = inputRight[i];
        advanceLfo(lfo, step);
        outputLeft[i] = runChannel(left, chain, xL, lfo.sine);
        outputRight[i] = runChannel(right, chain, xR, lfo.cosine);
    }
    m.lfo = lfo;
    m.left = left;
    m.right = right;
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = phaser(registrar.module);
    const auto add = registrar.registerVariable;
    add("phaser.MaxNotch1Freq", "Max Freq", "S", "", &m.maxNotchFreq, 800.0f, 20.0f, 10000.0f, 1.0f, nullptr);
    add("phaser.MinNotch1Freq", "Freq", "S", "", &m.minNotchFreq, 100.0f, 20.0f, 5000.0f, 1.0f, nullptr);
    add("phaser.Notch width", "Width", "S", "", &m.notchWidth, 1000.0f, 10.0f, 5000.0f, 1.0f, nullptr);
    add("phaser.NotchFreq", "Min Freq", "S", "", &m.notchRatio, 1.5f, 1.1f, 4.0f, 0.01f, nullptr);
    add("phaser.VibratoMode", "", "B", "", &m.vibratoMode, 0.0f, 0.0f, 1.0f, 1.0f, kVibratoNames);
    add("phaser.depth", "Depth", "S", "", &m.depth, 1.0f, 0.0f, 1.0f, 0.01f, nullptr);
    add("phaser.feedback gain", "Feedback", "S", "", &m.feedback, 0.0f, 0.0f, 1.0f, 0.01f, nullptr);
    add("phaser.invert", "", "B", "", &m.invert, 0.0f, 0.0f, 1.0f, 1.0f, kInvertNames);
    add("phaser.level", "Level", "S", "", &m.level, 0.0f, -60.0f, 10.0f, 0.1f, nullptr);
    add("phaser.lfobpm", "Speed (bpm)", "S", "", &m.lfoBpm, 30.0f, 24.0f, 360.0f, 1.0f, nullptr);
    return 0;
}
} // namespace

EffectModuleDescriptor* makePhaserModule()
{
    return newModuleRecord<PhaserModule>({"phaser", "Phaser", "Modulation"},
                                         stereoFunctions(processStereo, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
