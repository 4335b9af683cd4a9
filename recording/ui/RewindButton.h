#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::recording::ui
{
// A text button whose "⏮" is drawn as a shape: the editor's sans-serif face has no glyph for it.
class RewindButton : public juce::TextButton
{
public:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace veltrane::recording::ui
