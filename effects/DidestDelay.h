#pragma once

// The stereo echo: one long line per channel, fed back through a high-pass and a low-pass, with a tempo change
// crossfaded between two read taps instead of moving one.

#include "effects/DidestFeedbackFilter.h"

#include <cstdint>

namespace veltrane::fx
{
// 2^20 floats per channel, so the line index is the counter masked, and half of it is the longest usable delay.
constexpr std::int32_t kDidestLineLength = 1 << 20;
constexpr std::uint32_t kDidestLineMask = kDidestLineLength - 1;
constexpr std::int32_t kDidestMaxDelay = 524288;

// The module's controls, in registration order. The host writes them between blocks.
struct DidestControls
{
    float freeze = 0.0f; // never set here: treated as off
    float bpm = 120.0f;
    float feedback = 50.0f; // percent
    float gain = 100.0f;    // percent
    float highpass = 120.0f;
    float lowpass = 12000.0f; // registered as "didest.howpass"
    float level = 50.0f;      // percent
    float mode = 0.0f;        // every mode plays as "plain"
    float notes = 4.0f;       // every note value plays as one beat
};

struct DidestChannelState
{
    DidestFilterState highpass;
    DidestFilterState lowpass;
    float delayed = 0.0f; // previous echo, already scaled by the level
};

struct DidestState
{
    DidestControls controls;

    float sampleRate = 48000.0f;
    float samplesPerMinute = 60.0f * 48000.0f;
    float fadeStep = 10.0f / 48000.0f; // a crossfade lasts a tenth of a second
    float piOverRate = 3.14159265f / 48000.0f;

    DidestChannelState channels[2];
    float ramp = 0.0f;
    float position = 0.0f; // 0 reads tap A, 1 reads tap B
    float tapA = 0.0f;
    float tapB = 0.0f;
    // Unsigned so it wraps instead of overflowing after 2^31 samples; 2^32 is a multiple of the line length, so the
    // masked index stays continuous across the wrap.
    std::uint32_t counter = 0;

    float* lines[2] = {nullptr, nullptr}; // present only while active
};

// Stores the rate constants (rate clamped to 1..192000 Hz) and zeroes the write counter.
void setDidestSampleRate(DidestState& state, std::int32_t rateHz);

// Allocates both lines if missing and zeroes lines and state; false when memory ran out (nothing is held then).
bool activateDidest(DidestState& state);
void releaseDidestLines(DidestState& state);
bool isDidestActive(const DidestState& state);

// Zeroes the audio state, and the lines when they exist; controls and rate constants stay.
void clearDidestState(DidestState& state);

// In place allowed. Without lines the input passes unchanged.
void processDidest(DidestState& state, std::int32_t count, const float* inputLeft, const float* inputRight,
                   float* outputLeft, float* outputRight);
} // namespace veltrane::fx
