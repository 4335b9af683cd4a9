/*
 * Paints the button background through the look and feel, then fills a bar and two left-pointing
 * triangles in place of the text.
 */
#include "recording/ui/RewindButton.h"

namespace veltrane::recording::ui
{
void RewindButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    const auto face = findColour(getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground(g, *this, face, highlighted, down);

    const auto centre = getLocalBounds().toFloat().getCentre();
    const float h = 10.0f;
    juce::Path shape;
    // The shape spans 14 by 10 around the centre: the bar takes -7 to -5 and the triangles -5 to 1
    // and 1 to 7.
    shape.addRectangle(centre.x - 7.0f, centre.y - h / 2.0f, 2.0f, h);
    shape.addTriangle(centre.x - 5.0f, centre.y, centre.x + 1.0f, centre.y - h / 2.0f, centre.x + 1.0f,
                      centre.y + h / 2.0f);
    shape.addTriangle(centre.x + 1.0f, centre.y, centre.x + 7.0f, centre.y - h / 2.0f, centre.x + 7.0f,
                      centre.y + h / 2.0f);
    g.setColour(findColour(getToggleState() ? textColourOnId : textColourOffId)
                    .withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.fillPath(shape);
}
} // namespace veltrane::recording::ui
