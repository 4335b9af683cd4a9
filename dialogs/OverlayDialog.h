#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::ui
{
// What every overlay dialog of the editor shares: it covers the whole editor view, keeps every click and the keyboard
// to itself, draws a centred card of its own fixed size, and closes on a press outside that card or a bare Escape.
// It is built once and shown and hidden by visibility, never recreated.
class OverlayDialog : public juce::Component
{
public:
    OverlayDialog(int cardWidth, int cardHeight);
    ~OverlayDialog() override;

    // Shows the dialog in front with the keyboard focus, so a click never reaches the view beneath and Escape
    // reaches the dialog.
    void open();
    // Hides the dialog; dialogs with their own closing rules override it.
    virtual void close();

    // The card, centred: left at width / 2 - card width / 2, top at height / 2 - card height / 2.
    juce::Rectangle<int> getCardBounds() const;
    // The close button's place on the card: 24 x 24, 10 px below its top, its left edge 36 px from its right edge.
    juce::Rectangle<int> getCloseButtonBounds() const;

    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // The card look: the view dimmed, the card's shadow, its gradient and its border.
    static void paintCard(juce::Graphics& g, juce::Rectangle<int> view, juce::Rectangle<int> card);

    // True for Escape with neither Shift, Ctrl nor Alt held.
    static bool isBareEscape(const juce::KeyPress& key);

    static constexpr float cornerSize = 20.0f;

    const int cardWidth;
    const int cardHeight;

protected:
    // Paints the card look over the dialog's own bounds; derived paint code calls it first.
    void paintCardLook(juce::Graphics& g) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayDialog)
};
} // namespace veltrane::ui
