#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::ui
{
// A short notice card in the top-right corner: fades in, stays six seconds, fades out and deletes itself. Nobody
// owns one; it also dies with the parent it was shown on, so no toast or timer outlives the editor.
class GenerateToast : public juce::Component, public juce::Timer, private juce::ComponentListener
{
public:
    enum Kind
    {
        amber = 0,
        red = 1,
        blue = 2 // any other value draws blue too
    };

    // Creates a toast on the parent and forgets it. Message thread only.
    static void show(juce::Component& parent, const juce::String& title, const juce::String& message, int kind);

    ~GenerateToast() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    float getAlpha() const noexcept { return alpha; }
    int getRemainingMs() const noexcept { return remainingMs; }
    bool isDismissed() const noexcept { return dismissed; }

    static constexpr int tickMs = 20;
    static constexpr int fadeInMs = 200;
    static constexpr int fadeOutMs = 400;

    const juce::String title;
    const juce::String message;
    const int kind;

private:
    GenerateToast(const juce::String& titleText, const juce::String& messageText, int toastKind);
    void componentBeingDeleted(juce::Component& component) override;

    const int lifeMs = 6000;
    int remainingMs = 6000;
    float alpha = 0.0f;
    bool dismissed = false;
    juce::Component::SafePointer<juce::Component> watchedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GenerateToast)
};
} // namespace veltrane::ui
