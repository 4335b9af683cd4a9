#include "engine/ParameterTable.h"

#include "engine/ParameterIds.h"

#include <cstring>

namespace veltrane
{
namespace
{
constexpr std::array<const char*, 6> ampModels { "Clean Fender", "Vox AC30",  "Marshall Plexi",
                                                 "Modern Hi-Gain", "Fuzz",    "Indie Warmth" };
constexpr std::array<const char*, 3> inputSources { "Left", "Right", "Both (sum)" };

constexpr float unitInterval = 0.0001f;

constexpr ParameterSpec choice(const char* id, const char* name, const std::array<const char*, 6>& items, int def)
{
    return { id, name, ParameterKind::choice, 0.0f, 5.0f, 1.0f, float(def), items.data(), int(items.size()) };
}
constexpr ParameterSpec choice3(const char* id, const char* name, const std::array<const char*, 3>& items, int def)
{
    return { id, name, ParameterKind::choice, 0.0f, 2.0f, 1.0f, float(def), items.data(), int(items.size()) };
}
constexpr ParameterSpec toggle(const char* id, const char* name)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f };
}
constexpr ParameterSpec unit(const char* id, const char* name, float def)
{
    return { id, name, ParameterKind::number, 0.0f, 1.0f, unitInterval, def };
}
constexpr ParameterSpec number(const char* id, const char* name, float start, float end, float interval, float def)
{
    return { id, name, ParameterKind::number, start, end, interval, def };
}

using namespace param;

const std::array<ParameterSpec, parameterCount> table { {
    choice(ampModel, "Amp Model", ampModels, 0),
    choice3(inputSource, "Input Source", inputSources, 2),
    unit(gain, "Gain", 0.4f),
    unit(bass, "Bass", 0.5f),
    unit(middle, "Middle", 0.5f),
    unit(treble, "Treble", 0.5f),
    unit(presence, "Presence", 0.5f),
    unit(master, "Master", 0.5f),
    toggle(reverbOn, "Reverb"),
    toggle(delayOn, "Delay"),
    toggle(chorusOn, "Chorus"),
    toggle(phaserOn, "Phaser"),
    toggle(tremoloOn, "Tremolo"),
    toggle(overdriveOn, "Overdrive"),
    toggle(compressorOn, "Compressor"),
    toggle(noiseGateOn, "Noise Gate"),
    toggle(envFilterOn, "Envelope"),
    toggle(flangerOn, "Flanger"),
    toggle(rotaryOn, "Rotary"),
    toggle(fuzzFaceOn, "Fuzz Face"),
    toggle(ds1On, "DS-1"),
    toggle(springReverbOn, "Spring Reverb"),
    toggle(univibeOn, "Univibe"),
    unit(reverbMix, "Reverb Mix", 0.3f),
    number(reverbDecayS, "Reverb Decay", 0.1f, 15.0f, 0.01f, 2.0f),
    number(reverbPredelayMs, "Reverb PreDelay", 20.0f, 100.0f, 1.0f, 40.0f),
    unit(reverbDamping, "Reverb Damping", 0.4f),
    unit(delayMix, "Delay Mix", 0.3f),
    number(delayTimeMs, "Delay Time", 10.0f, 2000.0f, 1.0f, 400.0f),
    number(delayFeedback, "Delay Feedback", 0.0f, 0.95f, 0.001f, 0.35f),
    unit(delayTone, "Delay Tone", 0.7f),
    unit(chorusMix, "Chorus Mix", 0.4f),
    number(chorusRateHz, "Chorus Rate", 0.05f, 10.0f, 0.01f, 1.0f),
    unit(chorusDepth, "Chorus Depth", 0.45f),
    unit(phaserMix, "Phaser Mix", 0.5f),
    number(phaserRateHz, "Phaser Rate", 0.05f, 10.0f, 0.01f, 0.5f),
    unit(phaserDepth, "Phaser Depth", 0.6f),
    number(phaserFeedback, "Phaser Feedback", 0.0f, 0.95f, 0.001f, 0.4f),
    unit(tremoloDepth, "Tremolo Depth", 0.6f),
    number(tremoloRateHz, "Tremolo Rate", 0.5f, 20.0f, 0.01f, 5.0f),
    unit(tremoloMix, "Tremolo Mix", 1.0f),
    unit(odDrive, "OD Drive", 0.45f),
    unit(odTone, "OD Tone", 0.5f),
    unit(odLevel, "OD Level", 0.6f),
    unit(fuzzFaceFuzz, "Fuzz Face Fuzz", 0.7f),
    unit(fuzzFaceDrive, "Fuzz Face Drive", 0.5f),
    unit(fuzzFaceLevel, "Fuzz Face Level", 0.5f),
    unit(ds1Drive, "DS-1 Drive", 0.55f),
    unit(ds1Tone, "DS-1 Tone", 0.6f),
    unit(ds1Level, "DS-1 Level", 0.6f),
    unit(compThreshold, "Comp Threshold", 0.3f),
    unit(compRatio, "Comp Ratio", 0.3f),
    unit(compAttack, "Comp Attack", 0.2f),
    unit(noiseGateThreshold, "Gate Threshold", 0.08f),
    unit(noiseGateRatio, "Gate Ratio", 0.5f),
    unit(noiseGateAttack, "Gate Attack", 0.1f),
    unit(noiseGateRelease, "Gate Release", 0.4f),
    unit(envSensitivity, "Env Sens", 0.55f),
    unit(envRange, "Env Range", 0.6f),
    unit(envMix, "Env Mix", 0.6f),
    number(flangerRateHz, "Flanger Rate", 0.05f, 10.0f, 0.01f, 0.4f),
    unit(flangerDepth, "Flanger Depth", 0.8f),
    number(flangerFeedback, "Flanger Feedback", 0.0f, 0.95f, 0.001f, 0.5f),
    unit(flangerMix, "Flanger Mix", 0.5f),
    unit(rotarySpeed, "Rotary Speed", 0.0f),
    unit(rotaryBalance, "Rotary Balance", 0.5f),
    unit(rotaryMix, "Rotary Mix", 0.5f),
    unit(springMix, "Spring Mix", 0.3f),
    unit(springTension, "Spring Tension", 0.5f),
    unit(springDwell, "Spring Dwell", 0.5f),
    number(univibeRateHz, "Univibe Rate", 0.1f, 10.0f, 0.01f, 4.0f),
    unit(univibeDepth, "Univibe Depth", 0.6f),
    unit(univibeMix, "Univibe Mix", 0.5f),
} };
} // namespace

const std::array<ParameterSpec, parameterCount>& parameterTable() { return table; }

const ParameterSpec* findParameterSpec(const char* id)
{
    for (const auto& entry : table)
        if (std::strcmp(entry.id, id) == 0)
            return &entry;
    return nullptr;
}

const std::array<const char*, 6>& ampModelNames() { return ampModels; }
const std::array<const char*, 3>& inputSourceNames() { return inputSources; }
} // namespace veltrane
