/*
 * Shows a row of captioned readings and limits repainting to what has changed. Each snapshot is
 * stored first, then turned into texts that are compared with those of the previous call; paint
 * formats the stored snapshot again instead of using the remembered texts. Both methods take their
 * columns from the same layout function, so the area repainted is the area drawn.
 */
#include "editor/LiveStatsFooterComponent.h"

#include "editor/CardLayout.h"
#include "editor/EditorFonts.h"
#include "editor/LiveStatsRows.h"
#include "editor/Theme.h"

namespace veltrane
{
void LiveStatsFooterComponent::showStats(const MeterValues::Snapshot& snapshot)
{
    stats = snapshot;
    const auto layout = layOutLiveStats(getWidth(), getHeight());
    juce::Rectangle<int> changed;
    for (size_t i = 0; i < liveStatsRows.size(); ++i)
    {
        auto text = liveStatsRows[i].text(stats);
        if (text != shownTexts[i])
        {
            shownTexts[i] = std::move(text);
            // The first changed column starts the area and later ones widen it to one enclosing
            // rectangle, so changes in the first and last columns also repaint the values between
            // them.
            changed = changed.isEmpty() ? layout.columns[i].value : changed.getUnion(layout.columns[i].value);
        }
    }
    if (!changed.isEmpty())
        repaint(changed);
}

void LiveStatsFooterComponent::paint(juce::Graphics& g)
{
    // A flat strip: the cards' panel without their shadow and with a fainter outline.
    background.paint(g, getWidth(), getHeight());

    const auto layout = layOutLiveStats(getWidth(), getHeight());
    g.setColour(Theme::gold.withAlpha((juce::uint8) 0xeb));
    g.setFont(fonts::bold(11.0f));
    g.drawText("LIVE STATS", layout.title, juce::Justification::centredLeft, false);

    const auto white = juce::Colours::white;
    for (size_t i = 0; i < liveStatsRows.size(); ++i)
    {
        const auto& row = liveStatsRows[i];
        g.setColour(white.withAlpha((juce::uint8) 0x8c));
        g.setFont(fonts::bold(9.0f));
        g.drawText(row.label, layout.columns[i].label, juce::Justification::centredLeft, false);
        g.setColour(white.withAlpha((juce::uint8) 0xeb));
        g.setFont(fonts::plain(12.0f));
        g.drawText(row.text(stats), layout.columns[i].value, juce::Justification::centredLeft, false);
    }
}
} // namespace veltrane
