#pragma once

#include <JuceHeader.h>

namespace veltrane::testing
{
// A mouse event at (x, y) on `c`, as the framework would hand it to a mouse handler.
inline juce::MouseEvent mouseAt(juce::Component& c, float x, float y, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             now, { x, y }, now, 1, dragged };
}
} // namespace veltrane::testing
