/*
 * Places the strips side by side in one wide row component and scrolls that row inside a viewport
 * with hidden scroll bars. A wheel move shifts the viewport and then repaints the rack, because
 * the edge fades painted over the children depend on the scroll position. Adding a strip and
 * resizing the rack both lead to the same layout pass, which is put off while the rack has no
 * height.
 */
#include "editor/PedalRackComponent.h"

#include "editor/Theme.h"

namespace veltrane
{
namespace
{
int maxViewX(const juce::Viewport& viewport)
{
    // Content narrower than the view would give a negative range, so the limit stays at 0 and the
    // row cannot scroll.
    const auto* viewed = viewport.getViewedComponent();
    return viewed == nullptr ? 0 : juce::jmax(0, viewed->getWidth() - viewport.getViewWidth());
}
} // namespace

void PedalRackComponent::HorizontalViewport::mouseWheelMove(const juce::MouseEvent&,
                                                             const juce::MouseWheelDetails& wheel)
{
    // The axis with the larger movement wins, and a tie goes to the vertical one.
    const float delta = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // A positive delta scrolls back towards the first strip: 0.5 moves the view 60 px left, as far
    // as 0.
    const int x = juce::jlimit(0, maxViewX(*this), getViewPositionX() - int(delta * float(wheelStepPixels)));
    setViewPosition(x, getViewPositionY());
    if (auto* rack = findParentComponentOfClass<PedalRackComponent>())
        rack->repaint();
}

PedalRackComponent::PedalRackComponent()
{
    // The false keeps ownership here: the row is a member, so the viewport must not delete it.
    viewport.setViewedComponent(&row, false);
    viewport.setScrollBarsShown(false, false, false, false);
    addAndMakeVisible(viewport);
}

void PedalRackComponent::addStrip(EffectStripComponent& strip)
{
    strip.setVisible(true);
    row.addAndMakeVisible(strip);
    strips.push_back(&strip);
    // Strips added before the rack has a size are laid out by the later resize.
    if (getHeight() > 0)
        layoutStrips();
}

int PedalRackComponent::maxScrollPosition() const
{
    return maxViewX(viewport);
}

void PedalRackComponent::paintOverChildren(juce::Graphics& g)
{
    const auto fade = Theme::backgroundTop.interpolatedWith(Theme::backgroundBottom, 0.5f);
    const float w = float(getWidth());
    const int x = viewport.getViewPositionX();

    // Opaque at the rack's edge, clear towards the strips, so the strips seem to run on beyond it.
    if (x > 0)
    {
        g.setGradientFill(juce::ColourGradient(fade, 0.0f, 0.0f, fade.withAlpha(0.0f), float(fadeWidth), 0.0f, false));
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, float(fadeWidth), float(getHeight())));
    }
    if (x < maxScrollPosition())
    {
        g.setGradientFill(juce::ColourGradient(fade, w, 0.0f, fade.withAlpha(0.0f), w - float(fadeWidth), 0.0f, false));
        g.fillRect(juce::Rectangle<float>(w - float(fadeWidth), 0.0f, float(fadeWidth), float(getHeight())));
    }
}

void PedalRackComponent::resized()
{
    viewport.setBounds(getLocalBounds());
    if (getHeight() > 0 && !strips.empty())
        layoutStrips();
}

void PedalRackComponent::layoutStrips()
{
    const int h = getHeight();
    for (std::size_t k = 0; k < strips.size(); ++k)
        strips[k]->setBounds(stripStep * int(k), 0, stripWidth, h);
    // The last strip has no gap after it: three strips make 3 * 198 - 8 = 586 px. Keeping the
    // row's own position preserves the scroll offset.
    row.setBounds(row.getX(), row.getY(), stripStep * int(strips.size()) - stripGap, h);
}
} // namespace veltrane
