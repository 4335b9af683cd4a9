#pragma once

#include "dialogs/OverlayDialog.h"
#include "editor/StompboxToggle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace veltrane::ui
{
// The fifteen pedals in the order the signal passes through them, each with a lamp, its name and its own switch
// bound to the pedal's on/off parameter. The rows are built once and live as long as the dialog.
class SignalChainModal : public OverlayDialog
{
public:
    struct Row
    {
        juce::String name;
        juce::Colour colour; // the pedal's lit colour
        std::unique_ptr<StompboxToggle> toggle;
        // Declared last, so it goes before the switch it binds.
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    };

    SignalChainModal();
    ~SignalChainModal() override;

    // Builds one row per pedal in chain order; only the first call does anything.
    void build(juce::AudioProcessorValueTreeState& parameters);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Row i's place on the card: its left edge and top, 40 px high.
    juce::Point<float> getRowOrigin(std::size_t row) const;

    static constexpr int cardW = 660;
    static constexpr int cardH = 460;
    static constexpr std::size_t rowsInFirstColumn = 8;

    std::vector<Row> rows;
    bool built = false;
    juce::TextButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SignalChainModal)
};
} // namespace veltrane::ui
