#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veltrane
{
// Geometry and colours of the output card's vertical level meter: a well of forty 1.5 dB segments from -60 to 0 dB
// at the card's right, a peak-hold line and a dB scale beside it.
class OutputMeterScale
{
public:
    static constexpr int numSegments = 40;
    static constexpr float floorDb = -60.0f;
    static constexpr float segmentDb = 1.5f;
    static constexpr std::array<int, 7> marksDb { 0, -6, -12, -18, -24, -36, -60 };

    OutputMeterScale(int cardWidth, int cardHeight);

    // False when the card is too short to leave the well any height.
    bool hasWell() const noexcept { return bottom > top; }
    juce::Rectangle<float> well() const noexcept;

    // Levels above 0 dB sit at the top, levels below -60 dB (and NaN) at the bottom.
    float levelToY(float db) const noexcept;

    static float segmentStartDb(int index) noexcept { return floorDb + segmentDb * static_cast<float>(index); }
    // Red from -3 dB, amber from -12 dB, green below, judged by the segment's middle; opaque.
    static juce::Colour segmentColour(int index) noexcept;
    static bool isSegmentLit(int index, float peakDb) noexcept { return segmentStartDb(index) <= peakDb; }
    juce::Rectangle<float> segmentBounds(int index) const noexcept;

    static bool showsHold(float holdDb) noexcept { return holdDb > floorDb; }
    juce::Rectangle<float> holdBounds(float holdDb) const noexcept;

    juce::Rectangle<int> markBounds(int db) const noexcept;

    // Everything the meter draws (well, hold line, scale), so a new level repaints only that.
    juce::Rectangle<int> paintedArea() const noexcept;

private:
    float x, top, bottom;
};
} // namespace veltrane
