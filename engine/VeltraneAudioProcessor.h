#pragma once

#include "engine/InputMuteController.h"
#include "engine/InputRamp.h"
#include "engine/MeterValues.h"
#include "engine/NoiseGate.h"
#include "engine/OutputMeters.h"
#include "engine/ParameterReaders.h"
#include "engine/PitchDetector.h"
#include "engine/ToneEngine.h"
#include "service/api/ApiClient.h"
#include "service/api/UpdateChecker.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/PresetPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane
{
class VeltraneAudioProcessor : public juce::AudioProcessor
{
public:
    VeltraneAudioProcessor();
    ~VeltraneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The id of the preset last applied from the web; guarded by its own lock.
    juce::String getSourcePresetId() const;
    void setSourcePresetId(const juce::String& id);


    // Copies every sound parameter into the engine and the gate; first step of every block.
    void syncParametersToEngine();

    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<ToneEngine> toneEngine;
    double currentSampleRate = 44100.0;
    MeterValues meterValues;
    OutputMeters meters { meterValues };
    juce::AudioBuffer<float> monoScratch;
    InputRamp inputRamp;
    NoiseGate noiseGate;
    InputMuteController inputMute;
    // Destroyed in reverse: the update checker, the preset poller, the link, then the client they all send through.
    api::ApiClient apiClient;
    auth::DeviceAuth deviceAuth { apiClient };
    auth::PresetPoller presetPoller { *this, apiClient, deviceAuth };
    api::UpdateChecker updateChecker;
    tuner::PitchDetector pitchDetector;
    int takeChannels = 2;
    double takeSampleRate = 0.0;

private:
    void selectInput(float* left, float* right, int numSamples, bool stereo);
    void applyInputRamp(float* left, float* right, int numSamples);

    juce::String sourcePresetId;
    juce::CriticalSection sourcePresetLock;
    ParameterReaders readers { parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneAudioProcessor)
};
} // namespace veltrane
