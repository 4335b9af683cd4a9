/*
 * Maps between seconds and pixels on the bar and applies the trim rules, without keeping any
 * state. xForTime and timeForX share barInset and barWidth, so they undo each other within the
 * bar, and hitHandle measures with the same mapping that places the handles. A point of 0 means
 * not set throughout.
 */
#include "recording/ui/ReviewTrim.h"

#include "recording/ui/ClockFormat.h"

#include <algorithm>
#include <cmath>

namespace veltrane::recording::ui::trim
{
double barWidth(double componentWidth) { return componentWidth - 2.0 * barInset; }

double xForTime(double t, double length, double componentWidth)
{
    if (!(length > 0.0))
        return barInset;
    // At width 600 the bar is 584 wide, so half the length lands at 8 + 292 = 300. Times past the
    // end stay at the right edge.
    return barInset + barWidth(componentWidth) * std::min(1.0, t / length);
}

double timeForX(double x, double length, double componentWidth)
{
    const auto width = barWidth(componentWidth);
    if (width <= 0.0 || length <= 0.0)
        return 0.0;
    return std::clamp(length * (x - barInset) / width, 0.0, length);
}

Handle hitHandle(double x, double inSeconds, double outSeconds, double length, double componentWidth)
{
    const auto dIn = std::abs(x - xForTime(inSeconds, length, componentWidth));
    const auto dOut = std::abs(x - xForTime(outSeconds, length, componentWidth));
    // With no in point set, dIn is only the distance to the left edge, so it must not compete with
    // the out handle.
    if (outSeconds > 0.0 && dOut <= handleReachPixels && (inSeconds <= 0.0 || dOut <= dIn))
        return Handle::out;
    if (inSeconds > 0.0 && dIn <= handleReachPixels)
        return Handle::in;
    return Handle::none;
}

double draggedIn(double t, double outSeconds, double length)
{
    // An out point beyond the length is ignored. With length 10 and out 4 the limit is 3.75; a
    // take of 0.25 s or less always gives 0.
    const auto limit = (outSeconds > 0.0 && outSeconds <= length ? outSeconds : length) - minimumGapSeconds;
    if (length > 0.0 && limit > 0.0)
        return std::clamp(t, 0.0, limit);
    return 0.0;
}

double draggedOut(double t, double inSeconds, double length)
{
    if (!(length > 0.0))
        return 0.0;
    // The end wins over the gap: with length 10 and in 9.9, low is 10.
    const auto low = std::min(std::max(inSeconds, 0.0) + minimumGapSeconds, length);
    return std::min(length, std::max(low, t));
}

DefaultIn defaultIn(const TakeManifest& take, double length, double trimIn)
{
    DefaultIn result;
    result.trimIn = trimIn;
    const auto gridStart = take.grid.has_value() ? take.grid->gridStartSeconds : 0.0;
    const bool usable = take.grid.has_value() && gridStart > 0.0 && gridStart <= length - minimumGapSeconds;
    result.countInEnd = usable && length > 0.0 ? gridStart : 0.0;
    // A saved trim suppresses the default even when its start is 0, which keeps a deliberately
    // kept pre-roll.
    result.inFromCountIn = !take.trim.has_value() && result.countInEnd > 0.0;
    if (result.inFromCountIn)
        result.trimIn = result.countInEnd;

    double opensAt = 0.0;
    if (take.trim.has_value())
        opensAt = length > 0.0 ? take.trim->startSeconds : 0.0;
    else
        opensAt = result.countInEnd;
    result.position = opensAt > 0.0 ? std::min(length, opensAt) : 0.0;
    return result;
}

Summary summary(double trimIn, double trimOut, bool inFromCountIn)
{
    if (inFromCountIn)
        return { "Starts at the count-in end (" + formatClock(trimIn)
                     + juce::String::fromUTF8(") \xe2\x80\x94 drag the handle to 0 to keep the pre-roll"),
                 0xbf };
    if (trimIn > 0.0 || trimOut > 0.0)
        return { "Uploading " + formatClock(trimIn) + juce::String::fromUTF8(" \xe2\x86\x92 ")
                     + (trimOut > 0.0 ? formatClock(trimOut) : juce::String("end")),
                 0xe6 };
    return { "Uploading the whole take", 0xe6 };
}
} // namespace veltrane::recording::ui::trim
