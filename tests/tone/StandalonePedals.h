#pragma once

// The fourteen pedals run one at a time outside the engine, with the same module instances, own effects, settings
// and block pattern the engine uses, so a test can compose the chain it expects and compare the engine with it.

#include "engine/EngineSettings.h"
#include "engine/ModuleHost.h"
#include "engine/RotarySpeakerEffect.h"
#include "engine/SpringReverbEffect.h"
#include "engine/ToneEngine.h"
#include "engine/UnivibeEffect.h"

#include <vector>

namespace veltrane::tonetest
{
// In the order the chain runs them.
enum class Pedal
{
    compressor,
    envelopeFilter,
    overdrive,
    fuzzFace,
    ds1,
    chorus,
    flanger,
    delay,
    phaser,
    univibe,
    tremolo,
    rotary,
    springReverb,
    hallReverb,
};

inline constexpr int pedalCount = 14;

// A name fit for a test name.
const char* pedalName(Pedal pedal);

// Switches the pedal on with settings that make it plainly audible. The flanger and the phaser play at mix 1, where
// the engine's blend passes the module's output as it is.
void switchOn(Pedal pedal, EffectSettings& settings);

struct Stereo
{
    std::vector<float> left, right;
};

// The largest sample difference between two signals of the same length, over both channels.
float largestDifference(const Stereo& a, const Stereo& b);

// Fresh instances of every pedal, prepared as an engine's rebuild prepares its own.
class StandalonePedals
{
public:
    StandalonePedals(double sampleRate, int maxBlockSize);

    // The signal through the pedal in blocks of blockSize, the settings handed over before each block. The
    // flanger's and the phaser's module output comes unblended: their own mixes stay at 0.
    Stereo run(Pedal pedal, Stereo signal, int blockSize, const EffectSettings& settings);

private:
    void process(Pedal pedal, float* left, float* right, int numSamples) noexcept;

    ModuleHost modules;
    UnivibeEffect univibe;
    RotarySpeakerEffect rotary;
    SpringReverbEffect springReverb;
};

// The engine fed in blocks of blockSize at neutral amplifier settings (amp model 1, no makeup gain), the same pedal
// settings before every block.
Stereo runEngine(ToneEngine& engine, Stereo signal, int blockSize, const EffectSettings& settings);

// What reaches the first pedal: with no model file and neutral controls the engine's own stages do the same whatever
// pedals are on, so a fresh engine (prepared for blockSize) with every pedal off gives it.
Stereo chainInput(Stereo signal, int blockSize);
} // namespace veltrane::tonetest
