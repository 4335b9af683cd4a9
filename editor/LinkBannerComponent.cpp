/*
 * Draws a card of three lines and passes a click on to its owner. The mouse handlers keep only a
 * hover flag and ask for a repaint; paint then works out the layout afresh from the current size
 * and picks the lighter or the normal colours from that flag. A click ends in onClick, so the
 * owner has to set that callback for it to have any effect.
 */
#include "editor/LinkBannerComponent.h"

#include "editor/EditorFonts.h"
#include "editor/LinkBannerTexts.h"
#include "editor/Theme.h"

namespace veltrane::ui
{
LinkBannerLayout LinkBannerLayout::forSize(int w, int h)
{
    // Height is handed out from the top: title, gap, invitation, then promise, each taking what is
    // left up to its own limit, so a short banner squeezes the promise first and no height goes
    // negative. For 400 x 100 the text area is 62 high: title 20, gap 6, invitation 19, promise
    // the remaining 17.
    LinkBannerLayout l;
    const int rw = juce::jmax(w - 2, 0);
    const int rh = juce::jmax(h - 2, 0);
    l.card = { 1.0f, 1.0f, float(rw), float(rh) };
    const int tw = juce::jmax(rw - 56, 0);
    const int a = juce::jmax(rh - 36, 0);
    const int t = juce::jmin(a, 20);
    const int g = juce::jmin(a - t, 6);
    const int n = a - t - g;
    const int u = juce::jmin(n, 19);
    l.title = { 29, 19, tw, t };
    l.invitation = { 29, 19 + t + g, tw, u };
    l.promise = { 29, 19 + t + g + u, tw, juce::jmin(n - u, 18) };
    return l;
}

LinkBannerComponent::LinkBannerComponent() { setMouseCursor(juce::MouseCursor::PointingHandCursor); }

LinkBannerComponent::~LinkBannerComponent() = default;

juce::Colour LinkBannerComponent::brightened(juce::Colour colour)
{
    // Divides each channel's distance from 255 by 1.06, so the result cannot overflow: 100 becomes
    // 108 (the fraction is cut off) and 255 stays 255. Alpha is kept.
    const auto lift = [](juce::uint8 c) { return juce::uint8(255.0 - (255.0 - c) / 1.06); };
    return juce::Colour(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()), colour.getAlpha());
}

void LinkBannerComponent::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void LinkBannerComponent::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void LinkBannerComponent::mouseUp(const juce::MouseEvent& event)
{
    // A release outside the banner or at the end of a drag does not count as a click, and an unset
    // callback is skipped.
    if (onClick && getLocalBounds().contains(event.getPosition()) && !event.mouseWasDraggedSinceMouseDown())
        onClick();
}

void LinkBannerComponent::paint(juce::Graphics& g)
{
    const auto l = LinkBannerLayout::forSize(getWidth(), getHeight());
    const auto top = hovered ? brightened(Theme::panelTop) : Theme::panelTop;
    const auto bottom = hovered ? brightened(Theme::panelBottom) : Theme::panelBottom;
    g.setGradientFill(juce::ColourGradient(top, l.card.getX(), l.card.getY(), bottom, l.card.getX(),
                                           l.card.getBottom(), false));
    g.fillRoundedRectangle(l.card, 20.0f);
    g.setColour(hovered ? Theme::accent : Theme::gold.withAlpha((juce::uint8) 0xbf));
    // The stroke is centred on the card's edge and reaches 0.8 px outwards; the card's 1 px inset
    // keeps it from being clipped.
    g.drawRoundedRectangle(l.card, 20.0f, 1.6f);

    g.setColour(Theme::gold);
    g.setFont(fonts::bold(15.0f));
    g.drawText(bannertext::title, l.title, juce::Justification::centredLeft, false);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xd1));
    g.setFont(fonts::plain(14.0f));
    g.drawText(bannertext::invitation, l.invitation, juce::Justification::centredLeft, false);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x80));
    g.setFont(fonts::plain(12.5f));
    g.drawText(bannertext::promise, l.promise, juce::Justification::centredLeft, false);
}
} // namespace veltrane::ui
