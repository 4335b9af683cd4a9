#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace veltrane
{
// The user's input mute. Any change of the input source mutes, so a new routing never blasts feedback; only the
// header's mute button makes the input live again.
class InputMuteController : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ~InputMuteController() override = default;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    std::atomic<bool> muted { true };
};
} // namespace veltrane
