/*
 * Runs the tuner on a timer and draws it. Each tick hands the detector's latest result to the
 * tracker, asks for the mute state, moves the animation one step and repaints the card; painting
 * only reads what the tick left behind. The tracker's `display` is the current reading and drives
 * the lit string and the green zone, while `lastValid` keeps the note, its figures and its colour
 * on screen as the glow fades. Only stopping happens here: whoever opens the dialog has to start
 * the detector and the timer.
 */
#include "dialogs/TunerModal.h"

#include "dialogs/CloseButtonText.h"
#include "dialogs/TunerNotes.h"
#include "dialogs/TunerTexts.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/PitchDetector.h"

#include <cmath>

namespace veltrane::tuner
{
namespace text = tunertext;

namespace
{
const juce::Colour white = juce::Colours::white;

// The colour with its alpha byte scaled by f, rounded and capped at 255.
juce::Colour fadedBy(juce::Colour colour, float f)
{
    // For example, a full alpha of 255 scaled by 0.15 gives 38.25 and becomes 38.
    return colour.withAlpha((juce::uint8) juce::jlimit(0, 255, juce::roundToInt((float) colour.getAlpha() * f)));
}

juce::Colour whiteAt(int alpha) { return white.withAlpha((juce::uint8) alpha); }

// A whole-pixel box, as the design places its texts.
juce::Rectangle<int> box(float x, float y, int w, int h) { return { juce::roundToInt(x), juce::roundToInt(y), w, h }; }

void drawText(juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, juce::Justification j)
{
    // The last argument turns off the ellipsis, so text too wide for its box is not shortened with
    // dots.
    g.drawText(s, area, j, false);
}

// The scale: +-50 cents over 640 px, so 6.4 px per cent.
constexpr float scaleInset = 60.0f;
constexpr float scaleWidth = 640.0f;
// The needle's travel to either side: 320 px for 50 cents.
constexpr float halfScale = scaleWidth / 2.0f;
constexpr float pixelsPerTenCents = scaleWidth / 10.0f;
// Six cells share the card's 760 px less a 40 px margin on both sides: 680 / 6.
constexpr float stringCellWidth = 113.333336f;
} // namespace

TunerModal::TunerModal(PitchDetector& pitchDetector) : OverlayDialog(cardW, cardH), detector(pitchDetector)
{
    closeButton.setButtonText(utf8(ui::closeButtonText));
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible(closeButton);
}

TunerModal::~TunerModal()
{
    // Both are stopped while the members still exist, so no tick can reach a tracker that is
    // already destroyed.
    stopTimer();
    stopListening();
}

void TunerModal::stopListening()
{
    // The check lets close and the destructor both call this; after a close, the destructor finds
    // nothing left to stop.
    if (detector.isListening())
        detector.stop();
}

void TunerModal::close()
{
    stopTimer();
    // Waits up to the detector's stop time for its thread, on the message thread.
    stopListening();
    setVisible(false);
}

juce::Rectangle<float> TunerModal::getCardArea() const
{
    // An odd width or height puts the card on a half pixel: 901 px wide gives a left edge of 70.5.
    // Code that needs whole pixels rounds this itself.
    return { (float) getWidth() / 2.0f - (float) cardW / 2.0f, (float) getHeight() / 2.0f - (float) cardH / 2.0f,
             (float) cardW, (float) cardH };
}

void TunerModal::resized()
{
    const auto card = getCardArea();
    closeButton.setBounds(juce::roundToInt(card.getX()) + cardW - 36, juce::roundToInt(card.getY()) + 10, 24, 24);
}

void TunerModal::timerCallback()
{
    // The result is taken before easing, so this tick's step already heads for the new reading.
    // take ignores a result it has seen, but ease runs on every tick, which keeps the needle
    // moving smoothly between results.
    tracker.take(detector.getLatest());
    muted = isInputMuted ? isInputMuted() : false;
    tracker.ease();

    // Rounding outwards includes edge pixels the card covers only in part, and the intersection
    // handles a window smaller than the card.
    const auto dirty = getCardArea().getSmallestIntegerContainer().getIntersection(getLocalBounds());
    if (!dirty.isEmpty())
        repaint(dirty);
}

// With no note the glow keeps 0.7 of its value per tick, so from 1.0 it drops below 0.02 on the
// eleventh tick, after about 0.36 s. The note number test covers the time before the first note.
bool TunerModal::isNoteShown() const { return tracker.glow >= shownGlow && tracker.lastValid.midiNote >= 0; }

juce::Colour TunerModal::deviationColour(float cents)
{
    // The sign is dropped, so flat and sharp get the same colour. Both limits are inclusive:
    // exactly 5 cents is still green and exactly 20 still amber.
    const float off = std::abs(cents);
    if (off <= TunerTracker::inTuneCents)
        return green;
    if (off <= 20.0f)
        return Theme::accent;
    return red;
}

juce::String TunerModal::centsText(const TunerReading& reading)
{
    if (reading.inTune)
        return text::inTune;
    // 12.6 gives "+13 cents" and -7.4 gives "-7 cents"; the number brings its own minus, so only
    // the plus is added. Readings from the tracker that get this far are more than 5 cents off, so
    // none of them rounds to 0.
    const int n = juce::roundToInt(reading.cents);
    return (n >= 1 ? "+" : "") + juce::String(n) + text::cents;
}

juce::String TunerModal::frequencyText(const TunerReading& reading)
{
    return juce::String(reading.detectedHz, 2) + text::hz + utf8(text::targetSeparator)
           + juce::String(reading.targetHz, 2) + text::hz;
}

void TunerModal::paint(juce::Graphics& g)
{
    paintCardLook(g);

    const auto card = getCardArea();
    const float x = card.getX();
    const float y = card.getY();

    g.setColour(Theme::gold);
    g.setFont(fonts::bold(13.0f));
    drawText(g, text::heading, box(x + 26, y + 20, 708, 18), juce::Justification::centredLeft);
    g.setColour(whiteAt(0x8c));
    g.setFont(fonts::plain(11.0f));
    drawText(g, utf8(text::subtitle), box(x + 26, y + 38, 708, 15), juce::Justification::centredLeft);

    if (isNoteShown())
        paintNote(g, card);
    else
    {
        g.setColour(whiteAt(0x47));
        g.setFont(fonts::plain(30.0f));
        drawText(g, text::idle, box(x, y + 70, cardW, 190), juce::Justification::centred);
    }

    paintScale(g, card);
    paintStrings(g, card);

    g.setFont(fonts::plain(11.0f));
    // Muting changes only this line and its colour; note, scale and strings go on following the
    // detector.
    g.setColour(muted ? Theme::gold.withAlpha((juce::uint8) 0xd9) : whiteAt(0x66));
    drawText(g, utf8(muted ? text::muted : text::listening), box(x + 26, y + 456, 708, 20),
             juce::Justification::centred);
}

void TunerModal::paintNote(juce::Graphics& g, juce::Rectangle<float> card) const
{
    const auto& shown = tracker.lastValid;
    const float x = card.getX();
    const float y = card.getY();
    const float cx = card.getCentreX();
    const float glow = tracker.glow;
    const auto colour = deviationColour(shown.cents);

    const auto nameFont = fonts::bold(118.0f);
    const auto octaveFont = fonts::bold(40.0f);
    const auto octave = juce::String(shown.octave);
    const float nameW = nameFont.getStringWidthFloat(shown.noteName);
    const float octW = octaveFont.getStringWidthFloat(octave);
    // Name, 10 px gap and octave are centred as one group. With widths of 90 and 25 the group is
    // 125 px wide and starts 62.5 px left of the centre.
    const float left = cx - (nameW + 10.0f + octW) / 2.0f;

    // The lower limit keeps the fading note readable. Since the limit is above the 0.02 at which
    // isNoteShown gives up, the note vanishes in one step at the end instead of thinning out to
    // nothing.
    g.setColour(fadedBy(colour, std::max(glow, 0.15f)));
    g.setFont(nameFont);
    drawText(g, shown.noteName, box(left, y + 74, juce::roundToInt(nameW), 132), juce::Justification::centred);
    g.setFont(octaveFont);
    drawText(g, octave, box(left + nameW + 10.0f, y + 148, juce::roundToInt(octW), 48), juce::Justification::centred);

    // The alpha runs from 140 at full glow down to 28 at the 0.2 limit.
    g.setColour(whiteAt(juce::roundToInt(255.0f * 0.55f * std::max(glow, 0.2f))));
    g.setFont(fonts::plain(13.0f));
    drawText(g, frequencyText(shown), box(x, y + 230, cardW, 20), juce::Justification::centred);

    g.setColour(fadedBy(colour, std::max(glow, 0.25f)));
    g.setFont(fonts::bold(15.0f));
    drawText(g, centsText(shown), box(x, y + 262, cardW, 24), juce::Justification::centred);
}

void TunerModal::paintScale(juce::Graphics& g, juce::Rectangle<float> card) const
{
    const float x = card.getX();
    const float y = card.getY();
    const float cx = card.getCentreX();

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x73));
    g.fillRoundedRectangle(x + scaleInset, y + 332, scaleWidth, 12, 6);
    // This uses the current reading, so the zone dims as soon as the tracker drops the note, while
    // the name is still fading. A held reading keeps it lit.
    const bool inTune = tracker.display.valid && tracker.display.inTune;
    g.setColour(green.withAlpha((juce::uint8) (inTune ? 0x8c : 0x38)));
    // 32 px to either side at 6.4 px per cent is 5 cents, the same as TunerTracker::inTuneCents.
    // The two have to change together.
    g.fillRoundedRectangle(cx - 32, y + 332, 64, 12, 6);

    g.setColour(whiteAt(0x38));
    // Marks at 10 to 50 cents on both sides; the fifth pair falls on the ends of the scale. The
    // half pixel taken off centres each 1 px line on its value.
    for (int k = 1; k <= 5; ++k)
        for (int side : { -1, 1 })
            g.fillRect(cx + (float) (side * k) * pixelsPerTenCents - 0.5f, y + 313, 1.0f, 14.0f);
    g.setColour(whiteAt(0x8c));
    g.fillRect(cx - 1, y + 301, 2.0f, 26.0f);

    g.setColour(whiteAt(0x59));
    g.setFont(fonts::plain(10.0f));
    const int labelTop = juce::roundToInt(y + 350);
    const std::pair<const char*, float> labels[] = { { "-50", x + scaleInset },
                                                      { "0", cx },
                                                      { "+50", x + scaleInset + scaleWidth } };
    // Only the horizontal centre counts here: withY replaces the vertical position that withCentre
    // sets.
    for (auto [label, centre] : labels)
        drawText(g, label, juce::Rectangle<float>(32, 14).withCentre({ centre, 0 }).withY((float) labelTop).toNearestInt(),
                 juce::Justification::centred);

    const bool shown = isNoteShown();
    g.setColour(shown ? fadedBy(deviationColour(tracker.lastValid.cents), std::max(tracker.glow, 0.25f))
                      : whiteAt(0x2e));
    // A needle value of 0.5 is 160 px right of centre, or +25 cents. The tracker keeps the value
    // within -1 to 1, so the needle stays on the scale. It is drawn even without a note, dimmed,
    // while it eases back to the middle.
    g.fillRoundedRectangle(cx + tracker.needle * halfScale - 3.5f, y + 318, 7, 40, 3.5f);
}

void TunerModal::paintStrings(juce::Graphics& g, juce::Rectangle<float> card) const
{
    const float x = card.getX();
    const float y = card.getY();
    const auto& display = tracker.display;

    for (std::size_t i = 0; i < openStrings.size(); ++i)
    {
        const auto& string = openStrings[i];
        const float left = x + 40 + (float) i * stringCellWidth;
        // The exact note number has to match, octave included: 40 lights the low E, 64 the high E,
        // and the E between them, 52, lights neither.
        const bool lit = display.valid && display.midiNote == string.midiNote;
        if (lit)
        {
            g.setColour(Theme::accent.withAlpha((juce::uint8) 0x1f));
            // The highlight is inset by 6 px at both sides of its cell: 113.333 - 12.
            g.fillRoundedRectangle(left + 6, y + 388, 101.333f, 48, 10);
        }
        g.setColour(lit ? Theme::accent : whiteAt(0x8c));
        g.setFont(fonts::bold(16.0f));
        drawText(g, string.label, box(left, y + 386, 113, 26), juce::Justification::centred);
        g.setColour(whiteAt(lit ? 0x99 : 0x52));
        g.setFont(fonts::plain(10.0f));
        drawText(g, juce::String(noteFrequency(string.midiNote), 2) + text::hz, box(left, y + 412, 113, 16),
                 juce::Justification::centred);
    }
}
} // namespace veltrane::tuner
