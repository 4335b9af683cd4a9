#include "engine/ToneEngine.h"

#include "effects/TremoloModule.h"
#include "engine/BuiltInModels.h"
#include "engine/GainStaging.h"
#include "engine/MakeupGain.h"
#include "engine/ToneStage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veltrane
{
namespace
{
void applyGain(float* left, float* right, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}

void scale(float* samples, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gain;
}

bool sameSamples(const float* a, const float* b, int numSamples) noexcept
{
    return std::memcmp(a, b, static_cast<std::size_t>(numSamples) * sizeof(float)) == 0;
}
} // namespace

std::unique_ptr<ToneEngine> ToneEngine::create() { return std::make_unique<ToneEngine>(); }

void ToneEngine::destroy(std::unique_ptr<ToneEngine>& engine) noexcept { engine.reset(); }

void ToneEngine::prepare(double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    phaserDry.prepare(maxBlockSize);
    dry.prepare(maxBlockSize);
    rebuildForAmpModel();
}

void ToneEngine::setAmpSettings(const AmpSettings& settings)
{
    ampSettings = settings;
    if (settings.ampModel == builtAmpModel)
    {
        applyAmpSettings();
        return;
    }
    builtAmpModel = settings.ampModel;
    rebuildForAmpModel();
}

void ToneEngine::setEffectSettings(const EffectSettings& settings) noexcept
{
    effectSettings = settings;
    applyEffectSettings();
}

void ToneEngine::rebuildForAmpModel()
{
    updateHighPass();
    createEffectModules();
    prepareBuiltInEffects();
    loadBuiltInModels();
    for (auto& stage : toneStage)
    {
        stage.left.reset();
        stage.right.reset();
    }
    postModelInStep = true;
    updateEq();
    applyAmpSettings();
    applyEffectSettings();
}

void ToneEngine::applyAmpSettings() noexcept { updateEq(); }

void ToneEngine::applyEffectSettings() noexcept
{
    modules.apply(effectSettings);
    univibe.setSettings(effectSettings.univibe);
    rotary.setSettings(effectSettings.rotary);
    springReverb.setSettings(effectSettings.springReverb);
}

void ToneEngine::updateHighPass() noexcept
{
    const auto coefficients = rumbleHighPassCoefficients(sampleRate);
    highPassLeft.setCoefficients(coefficients);
    highPassRight.setCoefficients(coefficients);
    highPassLeft.reset();
    highPassRight.reset();
}

void ToneEngine::updateEq() noexcept
{
    const std::array<float, 4> controls {ampSettings.bass, ampSettings.middle, ampSettings.treble,
                                         ampSettings.presence};
    for (std::size_t i = 0; i < toneStage.size(); ++i)
    {
        const auto coefficients = toneBandCoefficients(toneBands[i], controls[i], sampleRate);
        toneStage[i].left.setCoefficients(coefficients);
        toneStage[i].right.setCoefficients(coefficients);
    }
}

void ToneEngine::createEffectModules()
{
    modules.create(sampleRate);
    pedalPairInStep.fill(true);
}

void ToneEngine::releaseEffectModules() noexcept { modules.release(); }

void ToneEngine::prepareBuiltInEffects()
{
    univibe.prepare(sampleRate, maxBlockSize);
    rotary.prepare(sampleRate, maxBlockSize);
    springReverb.prepare(sampleRate, maxBlockSize);
}

void ToneEngine::loadBuiltInModels()
{
    const std::string path = builtInModelPath(builtAmpModel).getFullPathName().toStdString();

    const int leftResult = leftModel.load(path);
    const int rightResult = rightModel.load(path);

    if (leftResult != NamModelSlot::loaded)
        std::fprintf(stderr, "[NAM] load failed L: %s \u2014 %s\n", path.c_str(), leftModel.getLastError().c_str());
    if (rightResult != NamModelSlot::loaded)
        std::fprintf(stderr, "[NAM] load failed R: %s \u2014 %s\n", path.c_str(), rightModel.getLastError().c_str());

    const int blockSize = std::max(1, maxBlockSize);
    leftModel.prepare(sampleRate, blockSize);
    rightModel.prepare(sampleRate, blockSize);

    // Two fresh instances of one file start in the same state. When both files were missing, each slot kept its
    // model, so whatever held before still holds.
    if (leftResult == NamModelSlot::loaded && rightResult == NamModelSlot::loaded)
        slotsHoldSameModel = true;
    else if (leftResult != NamModelSlot::fileMissing || rightResult != NamModelSlot::fileMissing)
        slotsHoldSameModel = false;
}

void ToneEngine::process(float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    applyGain(left, right, numSamples, decibelsToGain(inputGainDb(ampSettings.gain)));
    runModels(left, right, numSamples);

    // The filters after the models were reset together and are set alike, so while they have only ever seen equal
    // channels the right ones hold what the left ones hold.
    if (postModelInStep && !sameSamples(left, right, numSamples))
        postModelInStep = false;
    if (postModelInStep && sharedChannelRunEnabled)
    {
        runPostModelStages(left, nullptr, numSamples);
        std::copy(left, left + numSamples, right);
    }
    else
    {
        runPostModelStages(left, right, numSamples);
    }

    runEffectChain(left, right, numSamples);
}

void ToneEngine::runPostModelStages(float* left, float* right, int numSamples) noexcept
{
    const float makeup = decibelsToGain(makeupGainDb(builtAmpModel, makeupGainOverrideDb()));
    const float master = decibelsToGain(masterGainDb(ampSettings.master));
    runPostModelChannel(left, numSamples, &StereoBiquad::left, highPassLeft, makeup, master);
    if (right != nullptr)
        runPostModelChannel(right, numSamples, &StereoBiquad::right, highPassRight, makeup, master);
}

void ToneEngine::runPostModelChannel(float* samples, int numSamples, Biquad StereoBiquad::*side, Biquad& highPass,
                                     float makeup, float master) noexcept
{
    auto& bass = toneStage[0].*side;
    auto& middle = toneStage[1].*side;
    auto& treble = toneStage[2].*side;
    auto& presence = toneStage[3].*side;

    scale(samples, numSamples, makeup);
    for (int i = 0; i < numSamples; ++i)
        samples[i] = treble.processSample(middle.processSample(bass.processSample(samples[i])));
    presence.process(samples, numSamples);
    scale(samples, numSamples, master);
    highPass.process(samples, numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[i] = softClip(samples[i]);
}

void ToneEngine::runModels(float* left, float* right, int numSamples) noexcept
{
    // The same model fed the same samples gives the same samples, so one run serves both channels. Channels that
    // differ (the processor never sends such) run both models; the right one then resumes from the history it had
    // when it last ran, which a causal model outgrows within its receptive field.
    if (sharedChannelRunEnabled && slotsHoldSameModel && leftModel.hasModel()
        && sameSamples(left, right, numSamples))
    {
        leftModel.process(left, numSamples);
        std::copy(left, left + numSamples, right);
        return;
    }

    leftModel.process(left, numSamples);
    rightModel.process(right, numSamples);
}

void ToneEngine::runMonoPedal(int leftSlot, int rightSlot, float* left, float* right, int numSamples) noexcept
{
    modules.processMono(leftSlot, left, numSamples);
    modules.processMono(rightSlot, right, numSamples);
}

// Two instances created together, set alike and fed alike hold the same state, so one run serves both channels.
// Once the channels differ, the pair runs apart for good (until the next rebuild); the right instance then resumes
// from the state it had when it last ran, as the right amp model does.
void ToneEngine::runMonoPedalOnSharedChannels(int leftSlot, int rightSlot, float* left, float* right,
                                              int numSamples) noexcept
{
    auto& inStep = pedalPairInStep[static_cast<std::size_t>(leftSlot)];
    if (inStep && !sameSamples(left, right, numSamples))
        inStep = false;
    if (inStep && sharedChannelRunEnabled && modules.canProcessMono(leftSlot) && modules.canProcessMono(rightSlot))
    {
        modules.processMono(leftSlot, left, numSamples);
        std::copy(left, left + numSamples, right);
        return;
    }
    runMonoPedal(leftSlot, rightSlot, left, right, numSamples);
}

// The two tremolo instances are created, set and run together, and their modulators never hear the audio: the
// left one's gains serve both channels, however much the channels differ. The right instance idles meanwhile.
void ToneEngine::runTremolo(float* left, float* right, int numSamples) noexcept
{
    if (sharedChannelRunEnabled && fx::processTremoloPair(modules.instance(tremoloLeftSlot), numSamples, left, right))
        return;
    runMonoPedal(tremoloLeftSlot, tremoloRightSlot, left, right, numSamples);
}

// The flanger's and the phaser's own mixes stay at 0; the engine blends them with the dry signal, over the first
// maxBlockSize samples of a longer block. Without a module the stage passes audio untouched.
void ToneEngine::runStereoPedalWithEngineMix(int slot, DryMixBuffer& dryCopy, float mix, float* left, float* right,
                                             int numSamples) noexcept
{
    if (!modules.canProcessStereo(slot))
        return;
    const int covered = dryCopy.capture(left, right, numSamples);
    modules.processStereo(slot, left, right, numSamples);
    dryCopy.mixInto(left, right, covered, mix);
}

void ToneEngine::runEffectChain(float* left, float* right, int n) noexcept
{
    const auto& fx = effectSettings;

    if (fx.compressor.on)
        runMonoPedalOnSharedChannels(compressorLeftSlot, compressorRightSlot, left, right, n);
    if (fx.envelopeFilter.on)
        runMonoPedalOnSharedChannels(envelopeFilterLeftSlot, envelopeFilterRightSlot, left, right, n);
    if (fx.overdrive.on)
        runMonoPedalOnSharedChannels(overdriveLeftSlot, overdriveRightSlot, left, right, n);
    if (fx.fuzzFace.on)
        runMonoPedalOnSharedChannels(fuzzFaceLeftSlot, fuzzFaceRightSlot, left, right, n);
    if (fx.ds1.on)
        runMonoPedalOnSharedChannels(ds1LeftSlot, ds1RightSlot, left, right, n);
    if (fx.chorus.on)
        modules.processStereo(chorusSlot, left, right, n);

    if (fx.flanger.on)
        runStereoPedalWithEngineMix(flangerSlot, dry, fx.flanger.mix, left, right, n);
    if (fx.delay.on)
        modules.processStereo(delaySlot, left, right, n);
    if (fx.phaser.on)
        runStereoPedalWithEngineMix(phaserSlot, phaserDry, fx.phaser.mix, left, right, n);

    if (fx.univibe.on)
        univibe.process(left, right, n);

    if (fx.tremolo.on)
        runTremolo(left, right, n);

    if (fx.rotary.on)
        rotary.process(left, right, n);
    if (fx.springReverb.on)
        springReverb.process(left, right, n);

    if (fx.reverb.on)
        modules.processStereo(hallReverbSlot, left, right, n);
}
} // namespace veltrane
