/*
 * Draws one pedal and ties its foot switch to a plugin parameter. The switch's toggle state is the
 * single source for on and off: the attachment keeps it in step with the parameter, and paint
 * reads it to choose the picture's and title's opacity. build supplies the picture, title and
 * binding.
 */
#include "editor/EffectStripComponent.h"

#include "editor/EditorFonts.h"

namespace veltrane
{
namespace
{
const juce::Colour stripSwitchLamp { 0xff6ee682 };
constexpr float offPictureOpacity = 0.4f;
} // namespace

EffectStripComponent::EffectStripComponent()
{
    addAndMakeVisible(toggle);
}

EffectStripComponent::~EffectStripComponent()
{
    // The attachment listens to the switch, so it goes first.
    attachment.reset();
}

void EffectStripComponent::build(juce::AudioProcessorValueTreeState& parameters, const char* onParameterId,
                                 const void* pictureData, int pictureSize, const juce::String& pedalTitle)
{
    picture = juce::ImageCache::getFromMemory(pictureData, pictureSize);
    title = pedalTitle;
    toggle.onColour = stripSwitchLamp;
    toggle.repaint();
    // The old attachment goes before the new one is made, so the switch is never bound to two
    // parameters at once.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(parameters, onParameterId,
                                                                                        toggle);
    // The switch looks after its own drawing, but the picture and title dim with it, so the whole
    // strip must repaint.
    toggle.onClick = [this] { repaint(); };
}

// Clicks on the switch go to that child and do not arrive here.
void EffectStripComponent::mouseDown(const juce::MouseEvent&)
{
    if (onOpenDetail)
        onOpenDetail();
}

void EffectStripComponent::paint(juce::Graphics& g)
{
    const bool on = toggle.getToggleState();
    const float w = float(getWidth());
    const float pictureHeight = float(getHeight() - pictureFooter);

    if (picture.isValid() && !g.getClipBounds().isEmpty())
    {
        const float pw = float(picture.getWidth());
        const float ph = float(picture.getHeight());
        // The smaller ratio keeps the whole picture visible: 400 x 800 in a 200 x 200 space scales
        // by 0.25 to 100 x 200, starting at x = 50.
        const float s = juce::jmin(w / pw, pictureHeight / ph);
        g.setOpacity(on ? 1.0f : offPictureOpacity);
        g.drawImageTransformed(picture, juce::AffineTransform::scale(s).translated((w - pw * s) / 2.0f,
                                                                                   (pictureHeight - ph * s) / 2.0f));
        g.setOpacity(1.0f);
    }

    if (title.isNotEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(on ? 0xd9 : 0x59)));
        g.setFont(fonts::bold(12.0f));
        // The title takes 20 px inside the footer, starting 4 px below the picture area and ending
        // 6 px above the switch.
        g.drawText(title, juce::Rectangle<int>(0, getHeight() - 54, getWidth(), 20), juce::Justification::centred,
                   true);
    }
}

void EffectStripComponent::resized()
{
    const int w = getWidth();
    // A strip narrower than the switch plus its margins shrinks the switch instead.
    const int width = w < switchWidth + 16 ? w - 16 : switchWidth;
    toggle.setBounds((w - width) / 2, getHeight() - 28, width, switchHeight);
}
} // namespace veltrane
