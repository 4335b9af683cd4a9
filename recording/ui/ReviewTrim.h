#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

namespace veltrane::recording::ui
{
// The trim rules of the review dialog, apart from any component: where times sit on the timeline, which handle a
// press grabs, how far a handle may be dragged, the default in point and the summary line.
namespace trim
{
inline constexpr double minimumGapSeconds = 0.25;
inline constexpr double handleReachPixels = 7.0;
inline constexpr double barInset = 8.0;
inline constexpr double barHeight = 10.0;

enum class Handle
{
    none,
    in,
    out
};

double barWidth(double componentWidth);
double xForTime(double t, double length, double componentWidth);
double timeForX(double x, double length, double componentWidth);
// The out handle wins a tie; a point of 0 is not set and cannot be grabbed.
Handle hitHandle(double x, double inSeconds, double outSeconds, double length, double componentWidth);

// The new in point for a drag to t: kept 0.25 s before the out point (or the end).
double draggedIn(double t, double outSeconds, double length);
// The new out point for a drag to t: kept 0.25 s after the in point and never past the end.
double draggedOut(double t, double inSeconds, double length);

// Where the count-in ends and playback opens, from the take's grid and length.
struct DefaultIn
{
    double countInEnd = 0.0;
    bool inFromCountIn = false;
    double trimIn = 0.0; // the in point to use; unchanged when there is no default
    double position = 0.0;
};
DefaultIn defaultIn(const TakeManifest& take, double length, double trimIn);

struct Summary
{
    juce::String text;
    juce::uint8 alpha = 0xe6;
};
Summary summary(double trimIn, double trimOut, bool inFromCountIn);
} // namespace trim
} // namespace veltrane::recording::ui
