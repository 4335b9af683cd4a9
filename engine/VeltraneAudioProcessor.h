#pragma once

#include "engine/BackingTrackPlayer.h"
#include "engine/InputMuteController.h"
#include "engine/InputRamp.h"
#include "engine/MeterValues.h"
#include "engine/NoiseGate.h"
#include "engine/OutputMeters.h"
#include "engine/ParameterReaders.h"
#include "engine/Metronome.h"
#include "engine/PitchDetector.h"
#include "engine/SeqLockedValue.h"
#include "engine/SyncMarker.h"
#include "engine/TakeOptions.h"
#include "engine/ToneEngine.h"
#include "recording/TakeManifest.h"
#include "recording/TakeRecorder.h"
#include "service/api/ApiClient.h"
#include "service/api/UpdateChecker.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/PresetPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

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

    // Message thread: refuses with the reason, or opens the take's stems and hands its start to the audio thread.
    juce::Result startTake(const TakeOptions& options);

    // Message thread: the grid the metronome plays, stored clamped.
    void setGridSettings(const recording::GridSettings& grid);
    recording::GridSettings getGridSettings() const { return gridSettings.load(); }

    // Message thread; set and cleared by the editor.
    std::function<void(recording::RecState, const juce::String&)> onRecStateChanged;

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

    recording::TakeRecorder takeRecorder;
    BackingTrackPlayer backingPlayer;
    SeqLockedValue<recording::GridSettings> gridSettings;
    SyncMarker syncMarker;
    Metronome metronome { gridSettings };
    recording::TakeManifest takeManifest;
    BackingTrackPlayer reviewWetPlayer;
    BackingTrackPlayer reviewBackingPlayer;

    // Take start hand-off: the plain fields are written before the flag, and read only after it was seen set.
    std::atomic<bool> takeStartPending { false };
    bool pendingSyncMarker = false;
    bool pendingClick = false;
    bool pendingBacking = false;
    double pendingPreRollSeconds = 0.0;
    double pendingBackingDelaySeconds = 0.0;
    // Review playback: the dialog sets the request to start both review players on the same sample.
    std::atomic<bool> reviewStartPending { false };
    bool reviewReady = false; // message thread only

    tuner::PitchDetector pitchDetector;
    juce::AudioBuffer<float> stemScratch;
    int takeChannels = 2;
    double takeSampleRate = 0.0;

    // Message thread: clears the review start request and the review-active flag and disarms both review players.
    void stopReviewPlayback();

private:
    void handleRecorderState(recording::RecState state, const juce::String& message);
    void prepareTakeParts(double sampleRate, int maxBlock);
    void takeOverHandOffs();
    bool stemsRecordThisBlock(int numSamples);
    void renderBackingAndReview(juce::AudioBuffer<float>& buffer, int stemChannels, bool recording);

    void selectInput(float* left, float* right, int numSamples, bool stereo);
    void applyInputRamp(float* left, float* right, int numSamples);

    // Set by the audio thread when it takes over a take's start: stems begin in that block, with the marker, the
    // clicks and the backing, so the grid start in take.json is bar 1 in every stem.
    std::atomic<bool> stemsArmed { false };

    juce::String sourcePresetId;
    juce::CriticalSection sourcePresetLock;
    ParameterReaders readers { parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneAudioProcessor)
};
} // namespace veltrane
