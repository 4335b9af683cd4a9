#include "editor/CardLayout.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
AmpInfoCardLayout layOutAmpInfoCard(int width, int height)
{
    auto area = juce::Rectangle<int>(0, 0, width, height).reduced(14, 12);
    AmpInfoCardLayout layout;
    layout.heading = area.removeFromTop(16);
    area.removeFromTop(6);
    layout.modelBox = area.removeFromTop(30);
    area.removeFromTop(12);
    layout.brand = area.removeFromBottom(34);
    area.removeFromBottom(8);
    layout.description = area;
    return layout;
}

std::array<AmpKnobColumn, 6> layOutAmpKnobs(int width, int height)
{
    auto area = juce::Rectangle<int>(0, 0, width, height).reduced(28, 20);
    // The remainder of the division stays empty at the right.
    const int columnWidth = area.getWidth() / 6;
    std::array<AmpKnobColumn, 6> columns;
    for (auto& column : columns)
    {
        auto slot = area.removeFromLeft(columnWidth);
        column.label = slot.removeFromTop(18);
        column.knob = slot.reduced(4);
    }
    return columns;
}

OutputMeterCardLayout layOutOutputMeterCard(int width, int height)
{
    const int cw = std::max(0, width - 28);
    int ch = std::max(0, height - 24);
    OutputMeterCardLayout layout;

    const int t = std::min(ch, 16);
    layout.title = { 14, 12, cw, t };
    ch -= t;
    const int g = std::min(ch, 8);
    ch -= g;

    const int r = std::min(ch, 22);
    ch -= r;
    layout.readout = { 14, 12 + t + g + ch, cw, r };
    ch -= std::min(ch, 8);

    // A narrow card keeps the knob and its caption at their smallest design widths rather than shrinking them away.
    const int kw = width - 28 >= 125 ? width - 28 : 124;
    const int m = std::min(ch, 14);
    ch -= m;
    layout.caption = { 14, 12 + t + g + ch, kw - 60, m };
    layout.knob = { 22, t + g + 20, kw - 76, std::max(0, ch - 16) };
    return layout;
}

LiveStatsLayout layOutLiveStats(int width, int height)
{
    const int e = std::max(0, width - 36);
    const int tw = std::min(e, 86);
    LiveStatsLayout layout;
    layout.title = { 18, 14, tw, std::max(0, height - 28) };

    // The columns share the width left of the title equally, in fractional pixels, each rounded where it is drawn.
    float x = static_cast<float>(18 + tw);
    float left = static_cast<float>(e - tw);
    const float cw = left / 7.0f;
    for (auto& column : layout.columns)
    {
        const float o = std::min(left, cw);
        const int ix = static_cast<int>(std::lround(x));
        const int iw = static_cast<int>(std::lround(o));
        column.label = { ix, 14, iw, 12 };
        column.value = { ix, 28, iw, 14 };
        x += o;
        left -= o;
    }
    return layout;
}
} // namespace veltrane
