/*
 * Paints a card that sums up the tone: the pedals switched on, their chain as icons, and the amp
 * model. The values are read from the parameter tree when needed, not cached, so a change needs no
 * more than a repaint. Changes on the message thread repaint at once; those from other threads set
 * a flag that showPendingChange, called on the message thread, turns into a repaint. Painting also
 * stores the area that the mouse handlers treat as the link to the signal chain.
 */
#include "editor/ToneSummaryComponent.h"

#include "editor/AmpModelItems.h"
#include "editor/EditorFonts.h"
#include "editor/SummaryIcons.h"
#include "editor/Theme.h"
#include "editor/ToneSummaryLayout.h"
#include "editor/ToneSummaryTable.h"
#include "editor/ToneSummaryTexts.h"
#include "editor/Utf8.h"
#include "engine/ParameterIds.h"

namespace veltrane
{
namespace
{
// The value is in the 0 to 1 range. An unknown id reads as 0, which shows a pedal as off and the
// amp as the first model.
float normalisedValue(const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    const auto* parameter = parameters.getParameter(id);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// The result holds indices into summaryPedals in table order; the labels and the icons both work
// from it.
std::vector<int> rowsSwitchedOn(const juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < summaryPedals.size(); ++i)
        if (normalisedValue(parameters, summaryPedals[i].onParameterId) >= 0.5f)
            rows.push_back(int(i));
    return rows;
}

juce::String labelsOf(const std::vector<int>& rows)
{
    if (rows.empty())
        return utf8(summarytext::noEffects);
    juce::StringArray labels;
    for (const int row : rows)
        labels.add(summaryPedals[std::size_t(row)].label);
    return labels.joinIntoString(utf8(summarytext::separator));
}
} // namespace

ToneSummaryComponent::ToneSummaryComponent(juce::AudioProcessorValueTreeState& parameterTree)
    : parameters(parameterTree)
{
    // The destructor must remove the same ids, or the tree would go on calling a destroyed
    // listener.
    parameters.addParameterListener(param::ampModel, this);
    for (const auto& pedal : summaryPedals)
        parameters.addParameterListener(pedal.onParameterId, this);
}

ToneSummaryComponent::~ToneSummaryComponent()
{
    parameters.removeParameterListener(param::ampModel, this);
    for (const auto& pedal : summaryPedals)
        parameters.removeParameterListener(pedal.onParameterId, this);
}

void ToneSummaryComponent::parameterChanged(const juce::String&, float)
{
    // Parameter changes can arrive on the audio thread, where a component must not be repainted.
    // Setting a flag neither locks nor allocates, and several changes before the next check merge
    // into one repaint.
    if (messageThread.isCurrent())
        repaint();
    else
        pending.store(true, std::memory_order_release);
}

void ToneSummaryComponent::showPendingChange()
{
    // Reading and clearing happen in one atomic step. With a separate load and store, a change
    // arriving between them would be wiped out and the card would stay stale.
    if (pending.exchange(false, std::memory_order_acq_rel))
        repaint();
}

std::vector<int> ToneSummaryComponent::activeRows() const { return rowsSwitchedOn(parameters); }

juce::String ToneSummaryComponent::chainText() const { return labelsOf(activeRows()); }

juce::String ToneSummaryComponent::ampName() const
{
    const int last = int(ampModelItems.size()) - 1;
    // Scales the 0 to 1 value to the item positions: with five items last is 4, so 0.75 gives
    // index 3. The limit keeps the index inside the table.
    const int index = juce::jlimit(0, last, juce::roundToInt(normalisedValue(parameters, param::ampModel) * float(last)));
    return utf8(ampModelItems[std::size_t(index)].text);
}

void ToneSummaryComponent::mouseMove(const juce::MouseEvent& event)
{
    // The link area dates from the latest paint, so the hand cursor matches the column as it was
    // last drawn.
    setMouseCursor(linkArea.contains(event.position) ? juce::MouseCursor::PointingHandCursor
                                                     : juce::MouseCursor::NormalCursor);
}

void ToneSummaryComponent::mouseDown(const juce::MouseEvent& event)
{
    // With no callback set, a click on the link area does nothing.
    if (onOpenSignalChain && linkArea.contains(event.position))
        onOpenSignalChain();
}

void ToneSummaryComponent::paint(juce::Graphics& g)
{
    const auto l = ToneSummaryLayout::forSize(float(getWidth()), float(getHeight()));
    // Stored on each paint because the column moves with the component's size and the mouse
    // handlers have no layout of their own.
    linkArea = l.middleColumn;

    g.setGradientFill(juce::ColourGradient(Theme::panelTop, l.card.getX(), l.card.getY(), Theme::panelBottom,
                                           l.card.getX(), l.card.getBottom(), false));
    g.fillRoundedRectangle(l.card, 20.0f);
    g.setColour(Theme::border.withAlpha((juce::uint8) 0x1f));
    g.drawRoundedRectangle(l.outline, 19.5f, 1.0f);

    // Each caption takes its column's left edge, top and width, and is shortened with an ellipsis
    // if it does not fit.
    const auto caption = [&](const char* text, juce::Rectangle<float> column) {
        g.drawText(text, column.withHeight(l.captionHeight).toNearestInt(), juce::Justification::topLeft, true);
    };
    g.setColour(Theme::gold.withAlpha((juce::uint8) 0xeb));
    g.setFont(fonts::bold(11.0f));
    caption(summarytext::bestFor, l.leftColumn);
    caption(summarytext::signalChain, l.middleColumn);
    caption(summarytext::ampMode, l.rightColumn);

    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x66));
    g.setFont(fonts::italic(11.0f));
    g.drawText(utf8(summarytext::noBestFor), l.dash.toNearestInt(), juce::Justification::topLeft, true);

    // Read once for both the text and the icons, so the two agree even if another thread switches
    // a pedal during this paint.
    const auto rows = activeRows();
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xc7));
    g.setFont(fonts::plain(11.5f));
    g.drawText(labelsOf(rows), l.chainText.toNearestInt(), juce::Justification::centredLeft, true);

    // The arrows run at half the icons' height.
    const float my = l.iconY + l.iconHeight / 2.0f;
    for (const auto& icon : layOutSummaryIcons(rows, l.middleColumn))
    {
        // The amp's marker is not a table row, so it must be tested before the value is used as an
        // index.
        if (icon.pedal == SummaryIcon::amp)
            drawAmpHead(g, { icon.x, l.iconY, summaryIconWidth, l.iconHeight });
        else
            drawSummaryPedal(g, icon.x, l.iconY, l.iconHeight,
                             juce::Colour(summaryPedals[std::size_t(icon.pedal)].accent));
        // Takes the icon's left edge, since the arrow adds the offset past the icon itself.
        if (icon.connectorAfter)
            drawSummaryConnector(g, icon.x, my);
    }

    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xeb));
    g.setFont(fonts::bold(15.0f));
    g.drawText(ampName(), l.ampName.toNearestInt(), juce::Justification::topLeft, true);
    // The drawing scales to its rectangle, so the chain's small amp and this one share the same
    // code.
    drawAmpHead(g, l.ampDrawing);
}
} // namespace veltrane
