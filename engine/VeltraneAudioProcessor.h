#pragma once

#include "engine/InputMuteController.h"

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

    juce::AudioProcessorValueTreeState parameters;
    double currentSampleRate = 44100.0;
    InputMuteController inputMute;

private:
    juce::String sourcePresetId;
    juce::CriticalSection sourcePresetLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneAudioProcessor)
};
} // namespace veltrane
