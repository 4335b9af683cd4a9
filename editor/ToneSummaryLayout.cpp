/*
 * Turns a size into the rectangles of a three-column card, and a list of active rows into icon
 * positions along a column; it is pure arithmetic with no shared state. forSize hands out space in
 * order: each piece takes the smaller of its wanted size and what is left, so a small card shrinks
 * pieces to zero instead of making them negative.
 */
#include "editor/ToneSummaryLayout.h"

#include "editor/ToneSummaryTable.h"

namespace veltrane
{
namespace
{
float atLeastZero(float v) { return juce::jmax(v, 0.0f); }
} // namespace

ToneSummaryLayout ToneSummaryLayout::forSize(float w, float h)
{
    ToneSummaryLayout l;
    const float iw = atLeastZero(w - 4.0f);
    const float ih = atLeastZero(h - 4.0f);
    l.card = { 2.0f, 2.0f, iw, ih };
    l.outline = { 2.75f, 2.75f, atLeastZero(iw - 1.5f), atLeastZero(ih - 1.5f) };

    const float cw = atLeastZero(iw - 36.0f);
    const float ch = atLeastZero(ih - 28.0f);
    l.contentWidth = cw;
    l.contentHeight = ch;
    // At w = 1040, cw is 1000, c1 180, c2 220 and both gaps 12: the middle column runs from 212 to
    // 788 and the right one starts at 800.
    const float c1 = juce::jmin(0.18f * cw, 220.0f);
    const float c2 = juce::jmin(cw - c1, 0.22f * cw, 260.0f);
    const float g1 = juce::jmin(cw - c1 - c2, 12.0f);
    const float g2 = juce::jmin(cw - c1 - c2 - g1, 12.0f);
    l.leftColumn = { 20.0f, 16.0f, c1, ch };
    l.middleColumn = { 20.0f + c1 + g1, 16.0f, cw - c1 - c2 - g1 - g2, ch };
    l.rightColumn = { 20.0f + cw - c2, 16.0f, c2, ch };

    const float r = juce::jmin(ch, 16.0f);
    l.captionHeight = r;
    const float e = juce::jmin(ch - r, 6.0f);
    l.dash = { 20.0f, 16.0f + r + e, c1, ch - r - e };

    const float f = juce::jmin(ch - r, 4.0f);
    const float y0 = 16.0f + r + f;
    const float h0 = ch - r - f;
    const float t = juce::jmin(h0, 16.0f);
    l.chainText = { l.middleColumn.getX(), y0, l.middleColumn.getWidth(), t };

    const float q = h0 - t;
    const float e2 = juce::jmin(q, 6.0f);
    l.iconHeight = juce::jmin(q - e2, 42.0f);
    // Centres the icons in the leftover height: h = 132 gives y0 = 36 and q = 64, so iconY is 58 +
    // 16 / 2 = 66.
    l.iconY = y0 + t + e2 + (q - e2 - l.iconHeight) / 2.0f;

    const float b = juce::jmin(c2, 80.0f);
    l.ampName = { l.rightColumn.getX(), y0, c2 - b, juce::jmin(h0, 20.0f) };
    l.ampDrawing = { l.rightColumn.getX() + c2 - b, y0, b, atLeastZero(juce::jmin(h0, 50.0f)) };
    return l;
}

std::vector<SummaryIcon> layOutSummaryIcons(const std::vector<int>& activeRows, juce::Rectangle<float> middleColumn)
{
    std::vector<int> items;
    if (activeRows.empty())
        return {};
    bool ampPlaced = false;
    for (const int row : activeRows)
    {
        // Relies on ascending rows: { 1, 3, 8 } becomes 1, 3, amp, 8.
        if (!ampPlaced && row >= int(summaryPedalsBeforeAmp))
        {
            items.push_back(SummaryIcon::amp);
            ampPlaced = true;
        }
        items.push_back(row);
    }
    if (!ampPlaced)
        items.push_back(SummaryIcon::amp);

    std::vector<SummaryIcon> row;
    const float limit = middleColumn.getRight() + 2.0f;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const float x = middleColumn.getX() + summaryIconPitch * float(i);
        // The first item is exempt, so a very narrow column still gets one icon.
        if (i > 0 && x + summaryIconWidth > limit)
            break;
        row.push_back({ items[i], x, i + 1 < items.size() });
    }
    return row;
}
} // namespace veltrane
