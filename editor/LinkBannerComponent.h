#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane::ui
{
// Where the link banner draws its three lines, for a banner of w x h.
struct LinkBannerLayout
{
    juce::Rectangle<float> card;
    juce::Rectangle<int> title, invitation, promise;

    static LinkBannerLayout forSize(int w, int h);
};

// The card in the tone summary's place while no account is linked: says so and invites a click, which asks the
// editor to open the account-link dialog. Lighter, with an accent outline, while the pointer is over it.
class LinkBannerComponent : public juce::Component
{
public:
    LinkBannerComponent();
    ~LinkBannerComponent() override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onClick;
    bool hovered = false;

    // The panel colour brightened as the hovered card shows it.
    static juce::Colour brightened(juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LinkBannerComponent)
};
} // namespace veltrane::ui
