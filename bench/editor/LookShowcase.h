#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::bench
{
// A panel of the look-and-feel's widgets at telling sizes (knobs from roomy to too small to draw, short and tall
// combo boxes, a bold label drawn plain), for the pictures until the editor's own cards show them.
class LookShowcase : public juce::Component
{
public:
    LookShowcase();
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::OwnedArray<juce::Slider> knobs;
    juce::ComboBox tallBox, shortBox;
    juce::Label boldLabel;
};
} // namespace veltrane::bench
