/*
 * Converts between decibels and pixels for the vertical meter. The constructor fixes the well's
 * left, top and bottom edges from the card size, and levelToY maps a level linearly between the
 * last two; segments, hold line and marks are all placed through it, so they stay aligned.
 */
#include "editor/OutputMeterScale.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
OutputMeterScale::OutputMeterScale(int cardWidth, int cardHeight)
{
    // Bands above and below the well leave room for the title and the readout.
    const float inner = std::max(0.0f, static_cast<float>(cardHeight) - 4.0f);
    // The title band is served first, then the readout band, and the well gets the rest less 18 px
    // of margins. A card 200 high gives top 40 and bottom 156; one of 84 or less leaves no well.
    const float topBand = std::min(inner, 28.0f);
    const float bottomBand = std::min(inner - topBand, 34.0f);
    const float middle = inner - topBand - bottomBand;
    x = static_cast<float>(cardWidth) - 58.0f;
    top = topBand + 12.0f;
    bottom = topBand + 2.0f + middle - 8.0f;
}

juce::Rectangle<float> OutputMeterScale::well() const noexcept
{
    return { x, top, 14.0f, std::max(0.0f, bottom - top) };
}

float OutputMeterScale::levelToY(float db) const noexcept
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also lands at
    // the bottom.
    if (!(db >= floorDb))
        return bottom;
    // With top 40 and bottom 156, -30 dB lies halfway, at 98.
    return bottom - (bottom - top) * (std::min(db, 0.0f) - floorDb) / -floorDb;
}

juce::Colour OutputMeterScale::segmentColour(int index) noexcept
{
    // Segment 37 has its middle at -3.75 dB and is amber; segment 38, at -2.25 dB, is red.
    const float middle = segmentStartDb(index) + 0.5f * segmentDb;
    if (middle >= -3.0f)
        return juce::Colour(0xffe83c3c);
    if (middle < -12.0f)
        return juce::Colour(0xff5adc6e);
    return juce::Colour(0xfff0be3c);
}

juce::Rectangle<float> OutputMeterScale::segmentBounds(int index) const noexcept
{
    const float v = segmentStartDb(index);
    const float upper = levelToY(v + segmentDb);
    // Half a pixel is left free at each end, which makes a 1 px gap between neighbours.
    return { x + 1.5f, upper + 0.5f, 11.0f, std::max(0.0f, levelToY(v) - upper - 1.0f) };
}

juce::Rectangle<float> OutputMeterScale::holdBounds(float holdDb) const noexcept
{
    return { x, levelToY(holdDb) - 1.0f, 14.0f, 1.6f };
}

juce::Rectangle<int> OutputMeterScale::markBounds(int db) const noexcept
{
    const auto y = levelToY(static_cast<float>(db)) - 5.0f;
    return { static_cast<int>(std::lround(x + 17.0f)), static_cast<int>(std::lround(y)), 26, 10 };
}
juce::Rectangle<int> OutputMeterScale::paintedArea() const noexcept
{
    // The hold line at 0 dB is the highest it can be. The first and last marks must stay the
    // highest and lowest in marksDb, or part of the scale would fall outside this area.
    const auto meter = well().getUnion(holdBounds(0.0f)).getSmallestIntegerContainer();
    return meter.getUnion(markBounds(marksDb.front())).getUnion(markBounds(marksDb.back()));
}
} // namespace veltrane
