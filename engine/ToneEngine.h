#pragma once

#include "engine/Biquad.h"
#include "engine/DryMixBuffer.h"
#include "engine/EngineSettings.h"
#include "engine/ModuleHost.h"
#include "engine/NamModelSlot.h"
#include "engine/RotarySpeakerEffect.h"
#include "engine/SpringReverbEffect.h"
#include "engine/UnivibeEffect.h"

#include <array>
#include <cstdint>
#include <memory>

namespace veltrane
{
// Turns the selected, gated guitar input into the finished stereo tone: input gain, the amp model per channel,
// makeup gain, the four-band tone stage, master level, 60 Hz high-pass, soft clip, then the fourteen pedals.
//
// No lock: prepare runs on the thread that (re)starts audio, everything else on the audio thread, and the two never
// overlap. A change of amp model rebuilds the whole engine inside the block that brings it: the effect modules
// are allocated again and both model files are read. That is the one audio-thread step that allocates.
class ToneEngine
{
public:
    static std::unique_ptr<ToneEngine> create();
    static void destroy(std::unique_ptr<ToneEngine>& engine) noexcept;

    ToneEngine() = default;
    ToneEngine(const ToneEngine&) = delete;
    ToneEngine& operator=(const ToneEngine&) = delete;

    // Rebuilds everything for the amp model last built (model 0 after construction).
    void prepare(double newSampleRate, int newMaxBlockSize);

    // Once per block, before process; a new amp model rebuilds the engine here.
    void setAmpSettings(const AmpSettings& settings);
    // Once per block, after setAmpSettings.
    void setEffectSettings(const EffectSettings& settings) noexcept;

    // Both channels in place; they must be distinct buffers.
    void process(float* left, float* right, int numSamples) noexcept;

    // While both slots hold the same model and the channels arrive identical (as the processor's input selection
    // makes them), the right channel takes the left model's output instead of running its own model; so do the
    // filters after the models and each per-channel pedal before the chorus, while their two sides have only ever
    // been fed the same samples; and the left tremolo's gains serve both channels. The output is bit-identical;
    // switching it off is for comparisons, before audio runs (a right tremolo resumed later would be out of phase).
    void setSharedChannelRunEnabled(bool enabled) noexcept { sharedChannelRunEnabled = enabled; }

    std::uint8_t getBuiltAmpModel() const noexcept { return builtAmpModel; }
    const AmpSettings& getAmpSettings() const noexcept { return ampSettings; }
    const EffectSettings& getEffectSettings() const noexcept { return effectSettings; }
    const NamModelSlot& getLeftModel() const noexcept { return leftModel; }
    const NamModelSlot& getRightModel() const noexcept { return rightModel; }
    const ModuleHost& getModules() const noexcept { return modules; }

private:
    void rebuildForAmpModel();
    void applyAmpSettings() noexcept;
    void applyEffectSettings() noexcept;
    void updateHighPass() noexcept;
    void updateEq() noexcept;
    void createEffectModules();
    void releaseEffectModules() noexcept;
    void prepareBuiltInEffects();
    void loadBuiltInModels();

    void runModels(float* left, float* right, int numSamples) noexcept;
    void runEffectChain(float* left, float* right, int numSamples) noexcept;
    void runMonoPedal(int leftSlot, int rightSlot, float* left, float* right, int numSamples) noexcept;
    void runMonoPedalOnSharedChannels(int leftSlot, int rightSlot, float* left, float* right,
                                      int numSamples) noexcept;
    void runTremolo(float* left, float* right, int numSamples) noexcept;
    void runStereoPedalWithEngineMix(int slot, DryMixBuffer& dryCopy, float mix, float* left, float* right,
                                     int numSamples) noexcept;

    struct StereoBiquad
    {
        Biquad left, right;
    };

    // Makeup gain, tone stage, master, high-pass and soft clip; the right channel is skipped when null.
    void runPostModelStages(float* left, float* right, int numSamples) noexcept;
    void runPostModelChannel(float* samples, int numSamples, Biquad StereoBiquad::*side, Biquad& highPass,
                             float makeup, float master) noexcept;

    ModuleHost modules; // the effect module instances and the variables the engine drives
    AmpSettings ampSettings;
    EffectSettings effectSettings;
    std::uint8_t builtAmpModel = 0;
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    Biquad highPassLeft, highPassRight;
    NamModelSlot leftModel, rightModel;
    std::array<StereoBiquad, 4> toneStage; // bass, middle, treble, presence
    DryMixBuffer phaserDry;

    UnivibeEffect univibe;
    RotarySpeakerEffect rotary;
    SpringReverbEffect springReverb;

    DryMixBuffer dry; // the flanger's dry copy

    bool sharedChannelRunEnabled = true;
    bool slotsHoldSameModel = false; // both slots loaded the same file in the last rebuild that loaded any
    // Per left slot of a mono pedal: both instances were fed the same samples since they were created.
    std::array<bool, moduleSlotCount> pedalPairInStep {};
    bool postModelInStep = true; // both channels' filters after the models have seen the same samples
};
} // namespace veltrane
