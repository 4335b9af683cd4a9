#pragma once

#include "editor/BuildingThread.h"
#include "editor/ParameterLinkPump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace veltrane
{
// Keeps one editor control in step with one parameter, like the framework's parameter attachment, with one
// difference: a change made on another thread (host automation calls the listener on the audio thread) only marks
// the link, and the shared pump shows it on the message thread. The framework's attachment posts a message from
// the listener instead, which locks the message queue and writes to a pipe on the audio thread. Changes made on the
// message thread show at once. Controls report the user's changes through the gesture calls, which notify the host.
class ParameterLink : private juce::AudioProcessorParameter::Listener
{
public:
    // showValue receives the parameter's value in its own units, always on the message thread.
    ParameterLink(juce::RangedAudioParameter& parameter, std::function<void(float)> showValue,
                  juce::UndoManager* undoManager = nullptr);
    ~ParameterLink() override;

    // Shows the current value; the owner calls it once its control is set up.
    void sendInitialUpdate();

    void setValueAsCompleteGesture(float newValue);
    void beginGesture();
    void setValueAsPartOfGesture(float newValue);
    void endGesture();

    // Message thread: shows the current value when a change from another thread is waiting.
    void showPendingChange();
    bool hasPendingChange() const noexcept { return pending.load(std::memory_order_acquire); }

    juce::RangedAudioParameter& parameter;

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void show(float normalisedValue);

    juce::UndoManager* undoManager;
    std::function<void(float)> showValue;
    std::atomic<bool> pending { false };
    BuildingThread messageThread;
    juce::SharedResourcePointer<ParameterLinkPump> pump;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterLink)
};
} // namespace veltrane
