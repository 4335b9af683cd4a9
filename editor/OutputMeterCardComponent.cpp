/*
 * Combines a knob bound to the master parameter with a level meter that is fed from outside. Each
 * showPeak call cleans the level, advances the hold line, updates the readout and asks for a
 * repaint of the meter area if a level moved. paint then draws from the stored levels, while the
 * knob and labels are child components that draw themselves. OutputMeterScale supplies the meter's
 * geometry to both methods, so they agree on the area.
 */
#include "editor/OutputMeterCardComponent.h"

#include "editor/CardLabel.h"
#include "editor/CardLayout.h"
#include "editor/EditorFonts.h"
#include "editor/MeterText.h"
#include "editor/OutputMeterScale.h"
#include "editor/PeakHold.h"
#include "editor/Theme.h"
#include "engine/ParameterIds.h"

namespace veltrane
{
OutputMeterCardComponent::OutputMeterCardComponent(juce::AudioProcessorValueTreeState& tree) : parameters(tree)
{
    const auto white = juce::Colours::white;
    styleCardLabel(titleLabel, "OUTPUT", juce::Justification::topLeft, Theme::gold.withAlpha((juce::uint8) 0xeb),
               fonts::bold(11.0f));

    masterKnob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    masterKnob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    masterKnob.setColour(juce::Slider::rotarySliderFillColourId, Theme::accent);
    masterKnob.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0xff1e1e24));
    // From here on the knob takes its range and value from the parameter, and moving it changes
    // the parameter.
    masterAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(parameters, param::master, masterKnob);

    styleCardLabel(masterLabel, "MASTER", juce::Justification::centred, white.withAlpha((juce::uint8) 0xb8),
               fonts::bold(10.0f));
    styleCardLabel(readoutLabel, "-- dB", juce::Justification::centred, white.withAlpha((juce::uint8) 0xeb),
               fonts::bold(15.0f));

    addAndMakeVisible(titleLabel);
    addAndMakeVisible(masterKnob);
    addAndMakeVisible(masterLabel);
    addAndMakeVisible(readoutLabel);
}

OutputMeterCardComponent::~OutputMeterCardComponent()
{
    // The attachment refers to the knob and must go while the knob still exists; the reset here
    // ensures that whatever order the members are declared in.
    masterAttachment.reset();
}

void OutputMeterCardComponent::showPeak(float peakLeftDb)
{
    // Cleaned before it is stored, because a NaN would differ from itself in the comparison below
    // and force a repaint on every tick.
    peakDb = PeakHold::usableLevel(peakLeftDb);
    PeakHold::advance(peakDb, holdDb, holdTicks);
    readoutLabel.setText(formatPeakReadout(peakDb), juce::dontSendNotification);
    // Only the meter moves; the label repaints itself when its text changes. Repainting the whole card would
    // redraw the knob ten times a second for nothing.
    if (peakDb != shownPeakDb || holdDb != shownHoldDb)
    {
        // The hold is compared as well as the peak: with a steady peak the line still has to be
        // redrawn while it falls.
        shownPeakDb = peakDb;
        shownHoldDb = holdDb;
        repaint(OutputMeterScale(getWidth(), getHeight()).paintedArea());
    }
}

void OutputMeterCardComponent::resized()
{
    const auto layout = layOutOutputMeterCard(getWidth(), getHeight());
    titleLabel.setBounds(layout.title);
    masterKnob.setBounds(layout.knob);
    masterLabel.setBounds(layout.caption);
    readoutLabel.setBounds(layout.readout);
}

void OutputMeterCardComponent::paint(juce::Graphics& g)
{
    background.paint(g, getWidth(), getHeight());

    const OutputMeterScale scale(getWidth(), getHeight());
    // On a card this short only the background is drawn here; the child components are not
    // affected.
    if (!scale.hasWell())
        return;

    g.setColour(juce::Colour(0xff0a0a0c));
    g.fillRoundedRectangle(scale.well(), 3.0f);

    for (int i = 0; i < OutputMeterScale::numSegments; ++i)
    {
        // A segment lights as soon as the peak reaches its lower edge: at -12 dB segments 0 to 32
        // are lit, 33 in all. Unlit ones stay faintly visible.
        const auto lit = OutputMeterScale::isSegmentLit(i, peakDb);
        g.setColour(OutputMeterScale::segmentColour(i).withAlpha(lit ? (juce::uint8) 0xff : (juce::uint8) 0x1a));
        g.fillRect(scale.segmentBounds(i));
    }

    // Drawn after the segments so that the line stays visible on top of lit ones.
    if (OutputMeterScale::showsHold(holdDb))
    {
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xd9));
        g.fillRect(scale.holdBounds(holdDb));
    }

    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x73));
    g.setFont(fonts::plain(8.5f));
    for (const int db : OutputMeterScale::marksDb)
        g.drawText(juce::String(db), scale.markBounds(db), juce::Justification::centredLeft, false);
}
} // namespace veltrane
