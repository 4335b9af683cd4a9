#pragma once

#include "editor/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane
{
// The attachments every editor control uses in place of the framework's: the same binding (range, texts and
// double-click value of a slider, items spread over a choice, a toggle at 0.5, gestures that notify the host),
// carried by a ParameterLink so that host automation never posts from the audio thread. An id the tree does not
// hold binds nothing. Delete an attachment before its control.
class SliderAttachment : private juce::Slider::Listener
{
public:
    SliderAttachment(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                     juce::Slider& slider);
    ~SliderAttachment() override;

    ParameterLink* getLink() noexcept { return link.get(); }

private:
    void show(float value);
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::Slider& slider;
    std::unique_ptr<ParameterLink> link;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderAttachment)
};

class ComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    ComboBoxAttachment(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                       juce::ComboBox& comboBox);
    ~ComboBoxAttachment() override;

    ParameterLink* getLink() noexcept { return link.get(); }

private:
    void show(float value);
    void comboBoxChanged(juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    std::unique_ptr<ParameterLink> link;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboBoxAttachment)
};

class ButtonAttachment : private juce::Button::Listener
{
public:
    ButtonAttachment(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                     juce::Button& button);
    ~ButtonAttachment() override;

    ParameterLink* getLink() noexcept { return link.get(); }

private:
    void show(float value);
    void buttonClicked(juce::Button*) override;

    juce::Button& button;
    std::unique_ptr<ParameterLink> link;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ButtonAttachment)
};
} // namespace veltrane
