#pragma once

#include "editor/StompboxToggle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veltrane
{
// One pedal of the rack: its picture, dimmed while the pedal is off, its title and its foot switch. A click outside
// the switch asks for the pedal's detail view.
class EffectStripComponent : public juce::Component
{
public:
    static constexpr int switchHeight = 22;
    static constexpr int switchWidth = 96;
    static constexpr int pictureFooter = 58; // room under the picture for the title and the switch

    EffectStripComponent();
    ~EffectStripComponent() override;

    // Binds the strip to one pedal; called once, after the strip joined the rack.
    void build(juce::AudioProcessorValueTreeState& parameters, const char* onParameterId, const void* pictureData,
               int pictureSize, const juce::String& pedalTitle);

    std::function<void()> onOpenDetail;

    StompboxToggle& getToggle() noexcept { return toggle; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Image picture;
    juce::String title;
    StompboxToggle toggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectStripComponent)
};
} // namespace veltrane
