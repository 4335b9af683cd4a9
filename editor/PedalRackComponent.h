#pragma once

#include "editor/EffectStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veltrane
{
// The sideways-scrolling row of pedal strips, with edge fades where more strips lie beyond. The strips belong to
// the owner; the rack only holds and lays them out.
class PedalRackComponent : public juce::Component
{
public:
    static constexpr int stripWidth = 190;
    static constexpr int stripGap = 8;
    static constexpr int stripStep = stripWidth + stripGap;
    static constexpr int fadeWidth = 36;
    static constexpr int wheelStepPixels = 120; // one wheel notch

    // Scrolls only sideways, with either wheel axis, and keeps the wheel to itself.
    class HorizontalViewport : public juce::Viewport
    {
    public:
        void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    };

    PedalRackComponent();
    ~PedalRackComponent() override = default;

    // Shows the strip as the next one of the row.
    void addStrip(EffectStripComponent& strip);

    HorizontalViewport& getViewport() noexcept { return viewport; }
    const juce::Component& getRow() const noexcept { return row; }
    int maxScrollPosition() const;

    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

private:
    void layoutStrips();

    HorizontalViewport viewport;
    juce::Component row;
    std::vector<EffectStripComponent*> strips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PedalRackComponent)
};
} // namespace veltrane
