#pragma once

#include <cstdint>

namespace veltrane
{
// Every sound parameter reaches the tone engine through these two records, filled once per block.
struct AmpSettings
{
    std::uint8_t ampModel = 0; // index into the amp_model choices, 0..5
    float gain = 0.5f;         // normalised 0..1
    float bass = 0.5f;
    float middle = 0.5f;
    float treble = 0.5f;
    float presence = 0.5f;
    float master = 0.5f;
};

// Pedal values are in their parameters' own units (not normalised).
struct EffectSettings
{
    struct Compressor { bool on = false; float threshold = 0.3f, ratio = 0.3f, attack = 0.2f; } compressor;
    struct Overdrive { bool on = false; float drive = 0.45f, tone = 0.5f, level = 0.6f; } overdrive;
    struct FuzzFace { bool on = false; float fuzz = 0.7f, drive = 0.5f, level = 0.5f; } fuzzFace;
    struct Ds1 { bool on = false; float drive = 0.55f, tone = 0.6f, level = 0.6f; } ds1;
    struct Chorus { bool on = false; float mix = 0.4f, rateHz = 1.0f, depth = 0.45f; } chorus;
    struct Delay { bool on = false; float mix = 0.3f, timeMs = 400.0f, feedback = 0.35f, tone = 0.7f; } delay;
    struct Phaser { bool on = false; float mix = 0.5f, rateHz = 0.5f, depth = 0.6f, feedback = 0.4f; } phaser;
    struct Tremolo { bool on = false; float depth = 0.6f, rateHz = 5.0f, mix = 1.0f; } tremolo;
    struct Reverb { bool on = false; float mix = 0.3f, decaySeconds = 2.0f, predelayMs = 40.0f, damping = 0.4f; } reverb;
    // The record starts at 0.5 sensitivity although the parameter defaults to 0.55; only an unfilled copy sees it.
    struct EnvelopeFilter { bool on = false; float sensitivity = 0.5f, range = 0.6f, mix = 0.6f; } envelopeFilter;
    struct Flanger { bool on = false; float rateHz = 0.4f, depth = 0.8f, feedback = 0.5f, mix = 0.5f; } flanger;
    struct Rotary { bool on = false; float speed = 0.0f, balance = 0.5f, mix = 0.5f; } rotary;
    struct SpringReverb { bool on = false; float mix = 0.3f, tension = 0.5f, dwell = 0.5f; } springReverb;
    struct Univibe { bool on = false; float rateHz = 4.0f, depth = 0.6f, mix = 0.5f; } univibe;
};
} // namespace veltrane
