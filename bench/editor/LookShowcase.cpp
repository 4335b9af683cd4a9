#include "LookShowcase.h"

#include "editor/EditorFonts.h"
#include "editor/Theme.h"

namespace veltrane::bench
{
namespace
{
constexpr int knobSizes[] = { 96, 60, 37, 20, 16, 10 };
}

LookShowcase::LookShowcase()
{
    for (int i = 0; i < (int) std::size(knobSizes); ++i)
    {
        auto* knob = knobs.add(new juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        knob->setRange(0.0, 1.0);
        knob->setValue(0.15 + 0.14 * i, juce::dontSendNotification);
        addAndMakeVisible(knob);
    }
    knobs[0]->setTextBoxStyle(juce::Slider::TextBoxBelow, true, 64, 16);
    for (auto* box : { &tallBox, &shortBox })
    {
        box->addItem("Both (sum)", 1);
        box->setSelectedId(1, juce::dontSendNotification);
        addAndMakeVisible(box);
    }
    boldLabel.setText(juce::String::fromUTF8("bold 10 \xe2\x86\x92 plain \xe2\x97\x8f \xe2\x9a\x99 "
                                             "\xe2\x96\xb8 \xc3\x97 \xe2\x9a\xa0 \xe2\x9c\x95 \xe2\x80\x94 "
                                             "\xc2\xb7 \xe2\x80\xa6"),
                      juce::dontSendNotification);
    boldLabel.setFont(fonts::bold(10.0f));
    addAndMakeVisible(boldLabel);
}

void LookShowcase::paint(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 0.0f, 0.0f, Theme::panelBottom, 0.0f,
                                           (float) getHeight(), false));
    g.fillAll();
    g.setColour(Theme::gold);
    g.setFont(fonts::italic(14.0f));
    g.drawText(juce::String::fromUTF8("Italic 14 \xe2\x80\x94 DejaVu: ") + fonts::resolvedSansFamily(),
               10, getHeight() - 24, getWidth() - 20, 20, juce::Justification::centredLeft);
}

void LookShowcase::resized()
{
    int x = 10;
    for (int i = 0; i < knobs.size(); ++i)
    {
        const int s = knobSizes[i];
        knobs[i]->setBounds(x, 10, s, s + (i == 0 ? 18 : 0));
        x += s + 14;
    }
    tallBox.setBounds(10, 140, 180, 24);
    shortBox.setBounds(200, 144, 180, 15);
    boldLabel.setBounds(400, 140, 300, 24);
}
} // namespace veltrane::bench
