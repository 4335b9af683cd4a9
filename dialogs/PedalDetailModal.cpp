/*
 * Builds a pedal's controls on demand and ties them to the plug-in's parameters. fill() takes the
 * pedal's look, rebinds the switch and creates a slider, a label and an attachment per knob;
 * resized() then places them, so it has to run after fill() for new knobs to get any bounds.
 * close() and the destructor undo the bindings. Knobs and labels share an index, which the layout
 * relies on.
 */
#include "dialogs/PedalDetailModal.h"

#include "dialogs/CloseButtonText.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"

namespace veltrane::ui
{
namespace
{

// Each of red, green and blue scaled and truncated; alpha kept.
juce::Colour scaled(juce::uint32 argb, float f)
{
    const juce::Colour c(argb);
    // The cast drops the fraction: 100 scaled by 0.625 is 62.5 and becomes 62.
    const auto channel = [f](juce::uint8 v) { return (juce::uint8) ((float) v * f); };
    return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
}

constexpr int pictureLeft = 26;
constexpr int pictureTop = 58;
constexpr int pictureW = 180;
constexpr int pictureH = 248;
constexpr int knobStripLeft = 230;
// The strip ends at 230 + 384 = 614, leaving the same 26 px margin on the right as the picture has
// on the left.
constexpr int knobStripWidth = 384;
constexpr int knobInset = 8;
} // namespace

PedalDetailModal::PedalDetailModal() : OverlayDialog(cardW, cardH)
{
    closeButton.setButtonText(utf8(closeButtonText));
    closeButton.onClick = [this] { close(); };
    toggle.onColour = switchLamp;
    toggle.repaint();
    addAndMakeVisible(closeButton);
    addAndMakeVisible(toggle);
}

PedalDetailModal::~PedalDetailModal()
{
    deleteKnobs();
    toggleAttachment.reset();
}

void PedalDetailModal::deleteKnobs()
{
    attachments.clear();
    knobs.clear();
    labels.clear();
}

void PedalDetailModal::fill(const PedalSpec& pedal, juce::AudioProcessorValueTreeState& parameters)
{
    // The cache is keyed by the data's address, so reopening a pedal can reuse the decoded
    // picture. Data that can't be decoded gives a null image, which getPictureArea() turns into an
    // empty area.
    image = juce::ImageCache::getFromMemory(pedal.imageData, pedal.imageSize);
    title = pedal.title;
    palette = pedal.palette;

    // Dropped before the new one is built: otherwise the old attachment would still listen while
    // the switch takes the new pedal's value, and could write that value to the old pedal's
    // parameter.
    toggleAttachment.reset();
    toggleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        parameters, pedal.onParameterId, toggle);

    // Comes after the palette is set, because addKnob() reads its colours.
    deleteKnobs();
    for (const auto& knob : pedal.knobs)
        addKnob(knob, parameters);
}

void PedalDetailModal::addKnob(const PedalKnobSpec& knob, juce::AudioProcessorValueTreeState& parameters)
{
    auto* slider = knobs.add(std::make_unique<juce::Slider>());
    slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // The text box is read-only, so it shows the value but takes no typing.
    slider->setTextBoxStyle(juce::Slider::TextBoxBelow, true, 64, 16);
    slider->setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(palette.accent));
    slider->setColour(juce::Slider::rotarySliderOutlineColourId, scaled(palette.bodyDark, 0.625f));
    slider->setColour(juce::Slider::textBoxBackgroundColourId, scaled(palette.bodyDark, 0.6666667f));
    // The cast picks the 0 to 255 overload of withAlpha; the other one takes a float from 0 to 1.
    slider->setColour(juce::Slider::textBoxTextColourId, juce::Colour(palette.text).withAlpha((juce::uint8) 0xeb));
    addAndMakeVisible(slider);

    auto* label = labels.add(std::make_unique<juce::Label>());
    label->setText(knob.label, juce::dontSendNotification);
    label->setJustificationType(juce::Justification::centred);
    label->setFont(fonts::bold(11.0f));
    label->setColour(juce::Label::textColourId, Theme::gold.withAlpha((juce::uint8) 0xe0));
    addAndMakeVisible(label);

    attachments.add(
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(parameters, knob.parameterId, *slider));
    // After the attachment: binding a slider replaces its text function with the parameter's own.
    if (knob.format)
    {
        // Setting the function leaves the text already shown unchanged, hence updateText(). A knob
        // without a format keeps the parameter's own text.
        slider->textFromValueFunction = knob.format;
        slider->updateText();
    }
}

void PedalDetailModal::close()
{
    // Replaces the base version, so an outside press and Escape end here too. Calling it on a
    // closed dialog changes nothing.
    setVisible(false);
    deleteKnobs();
    toggleAttachment.reset();
}

juce::Rectangle<int> PedalDetailModal::getPictureBox() const
{
    const auto card = getCardBounds();
    return { card.getX() + pictureLeft, card.getY() + pictureTop, pictureW, pictureH };
}

juce::Rectangle<float> PedalDetailModal::getPictureArea() const
{
    // Keeps a null image from causing a division by zero below.
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    const auto boxArea = getPictureBox().toFloat();
    // The smaller ratio makes both sides fit: a 360 x 400 picture gets min(0.5, 0.62) = 0.5, so it
    // is drawn 180 x 200 with 24 px above and below.
    const float s = std::min((float) pictureW / (float) image.getWidth(), (float) pictureH / (float) image.getHeight());
    const float w = (float) image.getWidth() * s;
    const float h = (float) image.getHeight() * s;
    return { boxArea.getX() + ((float) pictureW - w) / 2.0f, boxArea.getY() + ((float) pictureH - h) / 2.0f, w, h };
}

void PedalDetailModal::paint(juce::Graphics& g)
{
    paintCardLook(g);
    const auto card = getCardBounds();

    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xf2));
    g.setFont(fonts::bold(19.0f));
    g.drawText(title, card.getX() + 26, card.getY() + 20, 588, 28, juce::Justification::centredLeft, false);

    const auto area = getPictureArea();
    if (!area.isEmpty())
        g.drawImage(image, area);
}

void PedalDetailModal::resized()
{
    const auto card = getCardBounds();
    closeButton.setBounds(getCloseButtonBounds());
    toggle.setBounds(card.getX() + pictureLeft, card.getY() + 314, pictureW, 28);

    const int n = knobs.size();
    // True before the first fill and after closing; the division below needs at least one knob.
    if (n == 0)
        return;
    // Five knobs get 384 / 5 = 76 px columns, 60 px inside the insets, and the 4 px left over stay
    // empty on the right.
    const int columnW = knobStripWidth / n;
    const int innerW = columnW > 2 * knobInset ? columnW - 2 * knobInset : 0;
    for (int i = 0; i < n; ++i)
    {
        const int columnX = card.getX() + knobStripLeft + i * columnW;
        labels[i]->setBounds(columnX + knobInset, card.getY() + 58, innerW, 16);
        // The knob starts where its label ends and reaches 74 + 268 = 342, level with the bottom
        // of the switch.
        knobs[i]->setBounds(columnX + knobInset, card.getY() + 74, innerW, 268);
    }
}
} // namespace veltrane::ui
