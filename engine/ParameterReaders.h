#pragma once

#include "engine/EngineSettingsMap.h"
#include "engine/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace veltrane
{
// The gate's controls, in the order NoiseGate::setControls takes them.
inline constexpr std::array<const char*, 4> noiseGateControlIds {param::noiseGateThreshold, param::noiseGateRatio,
                                                                 param::noiseGateAttack, param::noiseGateRelease};

// The tree's parameters looked up once, so the audio thread reads each block's values without searching by id.
// A parameter the tree lacks stays null and reads as its default.
struct ParameterReaders
{
    explicit ParameterReaders(juce::AudioProcessorValueTreeState& tree);

    juce::RangedAudioParameter* ampModel = nullptr;
    std::array<juce::RangedAudioParameter*, 6> amp {};                   // in ampSettingRows order
    std::array<const std::atomic<float>*, effectSettingCount> effects {}; // in effectSettingRows order
    std::array<const std::atomic<float>*, 4> gate {};                     // in noiseGateControlIds order
    const std::atomic<float>* gateOn = nullptr;
    juce::AudioParameterChoice* inputSource = nullptr;
};

// The plain value behind a raw pointer from the tree, or the parameter's default when there is none.
float plainValueOr(const std::atomic<float>* value, const char* id);
} // namespace veltrane
