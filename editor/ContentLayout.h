#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{
// Where every child of the editor content goes, for a content of w x h (1520 x 800 at the design size). The tone
// summary and the link banner share one rectangle; only one of them shows at a time. Every overlay dialog covers
// the whole content.
struct ContentLayout
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> ampInfoCard;
    juce::Rectangle<int> outputMeterCard;
    juce::Rectangle<int> ampHero;
    juce::Rectangle<int> pedalRack;
    juce::Rectangle<int> scrollHint;
    juce::Rectangle<int> toneSummary;
    juce::Rectangle<int> linkBanner;
    juce::Rectangle<int> liveStats;
    juce::Rectangle<int> overlay;

    static ContentLayout forSize(int w, int h) noexcept
    {
        ContentLayout l;
        l.header = { 0, 0, w, 72 };
        l.ampInfoCard = { 18, 78, 230, 280 };
        l.outputMeterCard = { w - 248, 78, 230, 280 };
        l.ampHero = { 258, 78, w - 516, 280 };
        l.pedalRack = { 18, 372, w - 36, 210 };
        l.scrollHint = { 18, 594, w - 36, 24 };
        l.toneSummary = { 18, 630, w - 36, 110 };
        l.linkBanner = l.toneSummary;
        l.liveStats = { 18, 750, w - 36, 42 };
        l.overlay = { 0, 0, w, h };
        return l;
    }
};
} // namespace veltrane
