#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::testing
{
// The component painted on its own over transparent black, at its own size.
inline juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

// The largest value of measure over the pixels of box: where ink of some kind is.
template <typename Measure>
int largest(const juce::Image& image, juce::Rectangle<int> box, Measure measure)
{
    int best = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            best = juce::jmax(best, int(measure(image.getPixelAt(x, y))));
    return best;
}
} // namespace veltrane::testing
