#pragma once

#include "engine/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// The keys of the tone document and the parameters they stand for. The document's writer and every reader go
// through these tables, so a tone written by one instance reads back to the same settings in another.
namespace veltrane
{
struct ParamKey
{
    const char* key = nullptr;     // member name in the document
    const char* paramId = nullptr; // parameter it holds
};

struct EffectKeyRow
{
    const char* key;      // member name under "effects"
    const char* switchId; // the pedal's on/off parameter
    std::array<ParamKey, 4> values; // filled from the first; the first empty slot ends the row
};

// Model ids by the index of the amp_model choice.
inline constexpr std::array<const char*, 6> ampModelIds { "clean_fender", "vox_ac30",  "marshall_plexi",
                                                          "modern_hi_gain", "fuzz", "indie_warmth" };

inline constexpr std::array<ParamKey, 6> ampKeyTable { {
    { param::gain, param::gain },
    { param::bass, param::bass },
    { param::middle, param::middle },
    { param::treble, param::treble },
    { param::presence, param::presence },
    { param::master, param::master },
} };

// In signal-chain order. Some pedals list their values in another order than their knobs; this order is the
// document's.
inline constexpr std::array<EffectKeyRow, 15> effectKeyTable { {
    { "noise_gate", param::noiseGateOn,
      { { { "threshold", param::noiseGateThreshold }, { "ratio", param::noiseGateRatio },
          { "attack", param::noiseGateAttack }, { "release", param::noiseGateRelease } } } },
    { "compressor", param::compressorOn,
      { { { "threshold", param::compThreshold }, { "ratio", param::compRatio }, { "attack", param::compAttack } } } },
    { "envelope_filter", param::envFilterOn,
      { { { "sensitivity", param::envSensitivity }, { "range", param::envRange }, { "mix", param::envMix } } } },
    { "overdrive", param::overdriveOn,
      { { { "drive", param::odDrive }, { "tone", param::odTone }, { "level", param::odLevel } } } },
    { "fuzz_face", param::fuzzFaceOn,
      { { { "fuzz", param::fuzzFaceFuzz }, { "drive", param::fuzzFaceDrive }, { "level", param::fuzzFaceLevel } } } },
    { "ds1", param::ds1On, { { { "drive", param::ds1Drive }, { "tone", param::ds1Tone }, { "level", param::ds1Level } } } },
    { "chorus", param::chorusOn,
      { { { "mix", param::chorusMix }, { "rate_hz", param::chorusRateHz }, { "depth", param::chorusDepth } } } },
    { "flanger", param::flangerOn,
      { { { "rate_hz", param::flangerRateHz }, { "depth", param::flangerDepth },
          { "feedback", param::flangerFeedback }, { "mix", param::flangerMix } } } },
    { "delay", param::delayOn,
      { { { "mix", param::delayMix }, { "time_ms", param::delayTimeMs }, { "feedback", param::delayFeedback },
          { "tone", param::delayTone } } } },
    { "phaser", param::phaserOn,
      { { { "mix", param::phaserMix }, { "rate_hz", param::phaserRateHz }, { "depth", param::phaserDepth },
          { "feedback", param::phaserFeedback } } } },
    { "univibe", param::univibeOn,
      { { { "rate_hz", param::univibeRateHz }, { "depth", param::univibeDepth }, { "mix", param::univibeMix } } } },
    { "tremolo", param::tremoloOn,
      { { { "depth", param::tremoloDepth }, { "rate_hz", param::tremoloRateHz }, { "mix", param::tremoloMix } } } },
    { "rotary", param::rotaryOn,
      { { { "speed", param::rotarySpeed }, { "balance", param::rotaryBalance }, { "mix", param::rotaryMix } } } },
    { "spring_reverb", param::springReverbOn,
      { { { "mix", param::springMix }, { "tension", param::springTension }, { "dwell", param::springDwell } } } },
    { "reverb", param::reverbOn,
      { { { "mix", param::reverbMix }, { "decay_s", param::reverbDecayS }, { "predelay_ms", param::reverbPredelayMs },
          { "damping", param::reverbDamping } } } },
} };

// Index of a model id in ampModelIds; any other text (letter case counts) selects the first model.
int ampModelIndexForId(const juce::String& id);
} // namespace veltrane
