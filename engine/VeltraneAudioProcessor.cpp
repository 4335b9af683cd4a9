#include "engine/VeltraneAudioProcessor.h"

#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/HeadlessMode.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterLayout.h"

#include <algorithm>

namespace veltrane
{
VeltraneAudioProcessor::VeltraneAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "VeltraneState", createParameterLayout()),
      toneEngine(ToneEngine::create())
{
    if (!isHeadlessMode())
    {
        deviceAuth.restoreAccount(auth::StoredAccount::load());
        presetPoller.start(); // linked or not: each tick checks the link again
    }
    parameters.addParameterListener(param::inputSource, &inputMute);
    takeRecorder.onStateChanged = [this](recording::RecState state, const juce::String& message) {
        handleRecorderState(state, message);
    };
}

VeltraneAudioProcessor::~VeltraneAudioProcessor()
{
    parameters.removeParameterListener(param::inputSource, &inputMute);
}

const juce::String VeltraneAudioProcessor::getName() const { return "Veltrane"; }

void VeltraneAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (takeRecorder.getState() == recording::RecState::recording)
        takeRecorder.stop(true, "audio device restarted");

    const int maxBlock = std::max(0, maximumExpectedSamplesPerBlock);
    toneEngine->prepare(sampleRate, maxBlock);
    currentSampleRate = sampleRate;
    meters.prepare(sampleRate);
    monoScratch.setSize(1, maxBlock);
    noiseGate.prepare(sampleRate);

    // Every (re)start of audio mutes the input again; the next block ramps down from wherever it was. An offline
    // render has nobody listening for feedback, so it plays live.
    inputRamp.prepare(sampleRate, inputMute.muted.load());
    if (isNonRealtime())
    {
        inputMute.muted.store(false);
        inputRamp.jumpTo(1.0f);
    }
    else
    {
        inputMute.muted.store(true);
    }

    prepareTakeParts(sampleRate, maxBlock);
    if (sampleRate > 0.0)
        pitchDetector.setSampleRate(sampleRate);
}

void VeltraneAudioProcessor::releaseResources() {}

void VeltraneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    syncParametersToEngine();
    takeOverHandOffs();

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numChannels < 1)
        return;

    const bool stereo = numChannels >= 2;
    float* left = buffer.getWritePointer(0);
    float* right = nullptr;
    if (stereo)
    {
        right = buffer.getWritePointer(1);
    }
    else
    {
        if (monoScratch.getNumSamples() < n)
            monoScratch.setSize(1, n, false, false, true); // a host that exceeds its announced block size
        right = monoScratch.getWritePointer(0);
        std::copy(left, left + n, right);
    }
    selectInput(left, right, n, stereo);

    const int stemChannels = stereo ? 2 : 1;
    const bool recording = stemsRecordThisBlock(n);
    if (recording)
    {
        float* const dry[] = { left, right };
        takeRecorder.writeStem(recording::Stem::dry, dry, stemChannels, n);
    }

    if (n > 0)
        pitchDetector.push(left, right, n);

    if (n > 0)
        applyInputRamp(left, stereo ? right : nullptr, n);

    if (readers.gateOn != nullptr && readers.gateOn->load() >= 0.5f && n > 0)
    {
        noiseGate.process(left, n, 0);
        if (stereo)
            noiseGate.process(right, n, 1);
    }
    // A mono host hears only the left channel; handing the engine the same samples twice lets it run each once.
    if (!stereo)
        std::copy(left, left + n, right);

    toneEngine->process(left, right, n);

    if (inputMute.muted.load() && inputRamp.current <= 0.0f && !buffer.hasBeenCleared())
        buffer.clear();

    if (recording)
        takeRecorder.writeStem(recording::Stem::wet, buffer.getArrayOfReadPointers(), stemChannels, n);

    if (n > 0)
        meters.update(buffer.getReadPointer(0), stereo ? buffer.getReadPointer(1) : nullptr, n);

    renderBackingAndReview(buffer, stemChannels, recording);
    if (metronome.isActive())
        metronome.render(buffer); // the player's ears only: no stem
}

void VeltraneAudioProcessor::selectInput(float* left, float* right, int numSamples, bool stereo)
{
    if (!stereo)
        return;
    const int choice = readers.inputSource != nullptr ? readers.inputSource->getIndex() : -1;
    if (choice == 0)
        std::copy(left, left + numSamples, right);
    else if (choice == 1)
        std::copy(right, right + numSamples, left);
    else
        for (int i = 0; i < numSamples; ++i)
            left[i] = right[i] = (left[i] + right[i]) * 0.5f;
}

void VeltraneAudioProcessor::applyInputRamp(float* left, float* right, int numSamples)
{
    inputRamp.setTarget(inputMute.muted.load() ? 0.0f : 1.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = inputRamp.next();
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
    }
}

double VeltraneAudioProcessor::getTailLengthSeconds() const { return 5.0; }
bool VeltraneAudioProcessor::acceptsMidi() const { return false; }
bool VeltraneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VeltraneAudioProcessor::createEditor()
{
    auto* editor = new VeltraneAudioProcessorEditor(*this);
    if (! isHeadlessMode())
        updateChecker.editorAttached();
    return editor;
}

bool VeltraneAudioProcessor::hasEditor() const { return true; }
int VeltraneAudioProcessor::getNumPrograms() { return 1; }
int VeltraneAudioProcessor::getCurrentProgram() { return 0; }
void VeltraneAudioProcessor::setCurrentProgram(int) {}
const juce::String VeltraneAudioProcessor::getProgramName(int) { return {}; }
void VeltraneAudioProcessor::changeProgramName(int, const juce::String&) {}

bool VeltraneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

juce::String VeltraneAudioProcessor::getSourcePresetId() const
{
    const juce::ScopedLock lock(sourcePresetLock);
    return sourcePresetId;
}

void VeltraneAudioProcessor::setSourcePresetId(const juce::String& id)
{
    const juce::ScopedLock lock(sourcePresetLock);
    sourcePresetId = id;
}
} // namespace veltrane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new veltrane::VeltraneAudioProcessor();
}
