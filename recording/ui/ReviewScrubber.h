#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane::recording::ui
{
// The review timeline: a bar with the played part, the trim range, the in and out handles and the playhead.
// Pressing away from the handles scrubs; dragging a handle moves that point. It knows nothing of the dialog and
// reports through its callbacks.
class TakeReviewScrubber : public juce::Component
{
public:
    enum class DragMode : int
    {
        none = 0,
        inHandle = 1,
        outHandle = 2
    };

    ~TakeReviewScrubber() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onScrubStart;
    std::function<void(double)> onScrub;
    std::function<void(double)> onScrubEnd;
    std::function<void(double)> onInDragged;
    std::function<void(double)> onOutDragged;
    std::function<void()> onHandleReleased;

    double lengthSeconds = 0.0;
    double playheadSeconds = 0.0;
    double inSeconds = 0.0;
    double outSeconds = 0.0;
    bool scrubbing = false;
    bool inIsDefault = false;
    DragMode dragMode = DragMode::none;

private:
    double timeAt(const juce::MouseEvent& event) const;
    void movePlayhead(double t);
    void dragHandleTo(const juce::MouseEvent& event);
};
} // namespace veltrane::recording::ui
