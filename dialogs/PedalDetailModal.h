#pragma once

#include "dialogs/OverlayDialog.h"
#include "editor/PedalCatalogue.h"
#include "editor/StompboxToggle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veltrane::ui
{
// One pedal of the rack at a larger size: its picture, title, on/off switch and a rotary knob per control, all bound
// to the same parameters as the rack. Filled anew for each pedal opened; closing deletes the knobs and every
// binding, so automation reaches no control of a closed dialog.
class PedalDetailModal : public OverlayDialog
{
public:
    PedalDetailModal();
    ~PedalDetailModal() override;

    // Takes the pedal's picture, title and palette, and binds a new switch and new knobs to its parameters. The
    // editor shows the dialog afterwards.
    void fill(const PedalSpec& pedal, juce::AudioProcessorValueTreeState& parameters);
    // Hides the dialog and deletes its knobs and bindings; picture, title and palette stay until the next fill.
    void close() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The picture box on the card; the picture is drawn scaled to fit and centred in it.
    juce::Rectangle<int> getPictureBox() const;
    // Where the picture lands in its box.
    juce::Rectangle<float> getPictureArea() const;

    static constexpr int cardW = 640;
    static constexpr int cardH = 400;
    static inline const juce::Colour switchLamp { 0xff6ee682 };

    juce::Image image;
    juce::String title;
    PedalPalette palette {};
    juce::TextButton closeButton;
    StompboxToggle toggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachment;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;

private:
    // Bindings first, so no parameter callback reaches a control being deleted.
    void deleteKnobs();
    void addKnob(const PedalKnobSpec& knob, juce::AudioProcessorValueTreeState& parameters);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PedalDetailModal)
};
} // namespace veltrane::ui
