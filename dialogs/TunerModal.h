#pragma once

#include "dialogs/OverlayDialog.h"
#include "dialogs/TunerTracker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane::tuner
{
class PitchDetector;

// The chromatic tuner: while open it polls the pitch detector every 33 ms, tracks the note and draws it with its
// deviation on a +-50 cent scale, the detected and target frequencies, the six open strings and whether the input
// is muted. The detector listens only between the editor opening the dialog and the dialog closing.
class TunerModal : public ui::OverlayDialog, public juce::Timer
{
public:
    explicit TunerModal(PitchDetector& detector);
    ~TunerModal() override;

    // Stops the timer and the detector, then hides the dialog.
    void close() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Whether a note is drawn: the last valid reading has one and has not faded out.
    bool isNoteShown() const;
    // The card as the paint code places it.
    juce::Rectangle<float> getCardArea() const;

    // The cents line: "IN TUNE", or the whole cents with their sign.
    static juce::String centsText(const TunerReading& reading);
    static juce::String frequencyText(const TunerReading& reading);
    // Green within 5 cents, amber within 20, red beyond.
    static juce::Colour deviationColour(float cents);

    static constexpr int cardW = 760;
    static constexpr int cardH = 500;
    static constexpr int tickIntervalMs = 33;
    static constexpr float shownGlow = 0.02f;

    static inline const juce::Colour green { 0xff5cc87e };
    static inline const juce::Colour red { 0xffc65c4e };

    // Bound by the editor to its input-mute query; unbound counts as not muted.
    std::function<bool()> isInputMuted;
    PitchDetector& detector;
    TunerTracker tracker;
    bool muted = false; // what isInputMuted said at the last tick
    juce::TextButton closeButton;

private:
    void stopListening();
    void paintNote(juce::Graphics& g, juce::Rectangle<float> card) const;
    void paintScale(juce::Graphics& g, juce::Rectangle<float> card) const;
    void paintStrings(juce::Graphics& g, juce::Rectangle<float> card) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TunerModal)
};
} // namespace veltrane::tuner
