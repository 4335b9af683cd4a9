/*
 * Turns mouse input into either a handle drag or a scrub, and paints the timeline from the public
 * fields. The press picks the mode, and drags and the release follow it through dragMode or
 * scrubbing. Scrubbing moves the playhead here as well as reporting it, but a handle drag only
 * reports a time: the owner has to write inSeconds or outSeconds for the handle to move. A point
 * of 0 counts as not set, and without a positive length only the empty bar is drawn and presses do
 * nothing.
 */
#include "recording/ui/ReviewScrubber.h"

#include "editor/Theme.h"
#include "recording/ui/ReviewTrim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::recording::ui
{
namespace
{
const juce::Colour fieldBackground { 0xff121014 };

// The tolerance grows with the values, about 2.2e-14 at 100 s, so rounding noise does not cause a
// repaint.
bool differs(double a, double b)
{
    const auto gap = std::abs(a - b);
    return gap > std::numeric_limits<double>::min()
           && gap > std::numeric_limits<double>::epsilon() * std::max(std::abs(a), std::abs(b));
}
} // namespace

TakeReviewScrubber::~TakeReviewScrubber() = default;

double TakeReviewScrubber::timeAt(const juce::MouseEvent& event) const
{
    return trim::timeForX(event.position.x, lengthSeconds, getWidth());
}

void TakeReviewScrubber::movePlayhead(double t)
{
    if (differs(t, playheadSeconds))
    {
        playheadSeconds = std::max(0.0, t);
        repaint();
    }
}

void TakeReviewScrubber::dragHandleTo(const juce::MouseEvent& event)
{
    const auto t = timeAt(event);
    if (dragMode == DragMode::inHandle && onInDragged)
        onInDragged(t);
    else if (dragMode == DragMode::outHandle && onOutDragged)
        onOutDragged(t);
    // Repaints after the callback, so the picture shows the point the owner may just have stored.
    repaint();
}

void TakeReviewScrubber::mouseMove(const juce::MouseEvent& event)
{
    // The negated comparison also turns away a length that is not a number.
    if (!isEnabled() || !(lengthSeconds > 0.0) || trim::barWidth(getWidth()) <= 0.0)
        return;
    const auto x = event.position.x;
    // An unset point would map to the bar's left edge, so it is ruled out before the distance is
    // measured.
    const auto near = [&](double point) {
        return point > 0.0
               && std::abs(x - trim::xForTime(point, lengthSeconds, getWidth())) <= trim::handleReachPixels;
    };
    setMouseCursor(near(inSeconds) || near(outSeconds) ? juce::MouseCursor::LeftRightResizeCursor
                                                       : juce::MouseCursor::NormalCursor);
}

void TakeReviewScrubber::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled() || !(lengthSeconds > 0.0))
        return;
    // Handles are tried before scrubbing, so a press within their reach never moves the playhead.
    // On a component too narrow for a bar the press scrubs to 0.
    if (trim::barWidth(getWidth()) > 0.0)
    {
        const auto hit = trim::hitHandle(event.position.x, inSeconds, outSeconds, lengthSeconds, getWidth());
        if (hit != trim::Handle::none)
        {
            dragMode = hit == trim::Handle::in ? DragMode::inHandle : DragMode::outHandle;
            dragHandleTo(event);
            return;
        }
    }
    dragMode = DragMode::none;
    // Set before onScrubStart, so the owner already sees the scrub under way when it is called;
    // the first onScrub follows with the pressed time.
    scrubbing = true;
    if (onScrubStart)
        onScrubStart();
    const auto t = timeAt(event);
    movePlayhead(t);
    if (onScrub)
        onScrub(t);
}

void TakeReviewScrubber::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    if (dragMode != DragMode::none)
    {
        dragHandleTo(event);
    }
    else if (scrubbing)
    {
        const auto t = timeAt(event);
        movePlayhead(t);
        if (onScrub)
            onScrub(t);
    }
}

void TakeReviewScrubber::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    if (dragMode != DragMode::none)
    {
        // Cleared before the callback, so the owner finds no drag in progress when it handles the
        // final point.
        dragMode = DragMode::none;
        if (onHandleReleased)
            onHandleReleased();
        repaint();
    }
    else if (scrubbing)
    {
        scrubbing = false;
        // The release position is taken afresh, so onScrubEnd gets the final time even when no
        // drag event came before it.
        const auto t = timeAt(event);
        movePlayhead(t);
        if (onScrubEnd)
            onScrubEnd(t);
        repaint();
    }
}

void TakeReviewScrubber::paint(juce::Graphics& g)
{
    const auto w = float(getWidth());
    const auto h = float(getHeight());
    const auto barTop = (h - float(trim::barHeight)) / 2.0f;
    const auto barW = float(trim::barWidth(getWidth()));
    const auto left = float(trim::barInset);
    const juce::Rectangle<float> bar(left, barTop, std::max(0.0f, barW), float(trim::barHeight));

    g.setColour(fieldBackground);
    g.fillRoundedRectangle(bar, 5.0f);
    g.setColour(Theme::border.withAlpha((juce::uint8) 0x4c));
    // Shrunk by half a pixel on each side so the one-pixel line stays inside the fill; 9 is the
    // bar height of 10 less that pixel.
    g.drawRoundedRectangle(left + 0.5f, barTop + 0.5f, std::max(0.0f, barW - 1.0f), 9.0f, 5.0f, 1.0f);
    if (!(lengthSeconds > 0.0))
        return;

    const auto xOf = [&](double t) { return float(trim::xForTime(t, lengthSeconds, getWidth())); };
    const auto rangeLeft = xOf(std::max(0.0, inSeconds));
    // An unset out point means the end of the take, so with neither point set the whole bar is
    // tinted.
    const auto rangeRight = xOf(outSeconds > 0.0 ? outSeconds : lengthSeconds);
    if (rangeRight > rangeLeft)
    {
        g.setColour(Theme::accent.withAlpha((juce::uint8) 0x29));
        g.fillRoundedRectangle(rangeLeft, barTop, rangeRight - rangeLeft, float(trim::barHeight), 5.0f);
    }
    const auto playX = xOf(std::clamp(playheadSeconds, 0.0, lengthSeconds));
    if (playX > left)
    {
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x57));
        g.fillRoundedRectangle(left, barTop, playX - left, float(trim::barHeight), 5.0f);
    }

    if (inSeconds > 0.0)
    {
        const auto x = xOf(inSeconds);
        const auto colour = Theme::accent.withAlpha((juce::uint8) (inIsDefault ? 0x73 : 0xd9));
        g.setColour(colour);
        g.fillRect(x - 1.0f, 2.0f, 2.0f, h - 4.0f);
        // A default in point is drawn as a faint hollow grip; once it is being dragged, or was
        // chosen, the grip is filled.
        if (inIsDefault && dragMode != DragMode::inHandle)
        {
            g.drawRoundedRectangle(x - 4.0f, 1.5f, 8.0f, 8.0f, 2.0f, 1.0f);
        }
        else
        {
            g.setColour(Theme::accent.withAlpha((juce::uint8) (dragMode == DragMode::inHandle ? 0xff : 0xd9)));
            g.fillRoundedRectangle(x - 4.5f, 1.0f, 9.0f, 9.0f, 2.0f);
        }
    }
    if (outSeconds > 0.0)
    {
        const auto x = xOf(outSeconds);
        g.setColour(Theme::accent.withAlpha((juce::uint8) 0xd9));
        g.fillRect(x - 1.0f, 2.0f, 2.0f, h - 4.0f);
        g.setColour(Theme::accent.withAlpha((juce::uint8) (dragMode == DragMode::outHandle ? 0xff : 0xd9)));
        g.fillRoundedRectangle(x - 4.5f, 1.0f, 9.0f, 9.0f, 2.0f);
    }

    // Drawn last so the playhead stays visible above both handles. The 12-pixel knob is centred on
    // the bar, whose middle lies 5 below barTop.
    g.setColour(scrubbing ? Theme::accent : juce::Colours::white.withAlpha((juce::uint8) 0xeb));
    g.fillRect(playX - 1.0f, 1.0f, 2.5f, h - 2.0f);
    g.fillEllipse(playX - 6.0f, barTop + 5.0f - 6.0f, 12.0f, 12.0f);
    juce::ignoreUnused(w);
}
} // namespace veltrane::recording::ui
