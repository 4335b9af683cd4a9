#include "effects/DidestDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace veltrane::fx
{
namespace
{
constexpr float kPi = 3.14159265f;

// Whole-sample read position; also keeps the conversion defined for anything a host may have written.
std::uint32_t wholeTap(float tap)
{
    if (!(tap > 0.0f))
        return 0;
    if (tap >= static_cast<float>(kDidestMaxDelay))
        return static_cast<std::uint32_t>(kDidestMaxDelay);
    return static_cast<std::uint32_t>(tap);
}

// Below 40.8 kHz the highest settings would lie past Nyquist, where the prewarp turns negative and the feedback
// filters become unstable; holding the corner just under Nyquist keeps them a filter.
float prewarp(const DidestState& state, float frequency)
{
    const float highest = 0.49f * state.sampleRate;
    if (!(frequency > 1.0f))
        frequency = 1.0f;
    if (frequency > highest)
        frequency = highest;
    return std::tan(state.piOverRate * frequency);
}

void zeroAudioState(DidestState& state)
{
    for (auto& channel : state.channels)
        channel = DidestChannelState{};
    state.ramp = 0.0f;
    state.position = 0.0f;
    state.tapA = 0.0f;
    state.tapB = 0.0f;
}
} // namespace

void setDidestSampleRate(DidestState& state, std::int32_t rateHz)
{
    const float rate = std::clamp(static_cast<float>(rateHz), 1.0f, 192000.0f);
    state.sampleRate = rate;
    state.samplesPerMinute = 60.0f * rate;
    state.fadeStep = 10.0f / rate;
    state.piOverRate = kPi / rate;
    state.counter = 0;
}

bool activateDidest(DidestState& state)
{
    for (auto*& line : state.lines)
        if (line == nullptr)
            line = new (std::nothrow) float[kDidestLineLength];
    if (state.lines[0] == nullptr || state.lines[1] == nullptr)
    {
        releaseDidestLines(state);
        return false;
    }
    clearDidestState(state);
    return true;
}

void releaseDidestLines(DidestState& state)
{
    for (auto*& line : state.lines)
    {
        delete[] line;
        line = nullptr;
    }
}

bool isDidestActive(const DidestState& state)
{
    return state.lines[0] != nullptr && state.lines[1] != nullptr;
}

void clearDidestState(DidestState& state)
{
    zeroAudioState(state);
    for (auto* line : state.lines)
        if (line != nullptr)
            std::memset(line, 0, sizeof(float) * kDidestLineLength);
}

void processDidest(DidestState& state, std::int32_t count, const float* inputLeft, const float* inputRight,
                   float* outputLeft, float* outputRight)
{
    if (count <= 0)
        return;
    if (!isDidestActive(state))
    {
        if (outputLeft != inputLeft)
            std::memmove(outputLeft, inputLeft, sizeof(float) * static_cast<std::size_t>(count));
        if (outputRight != inputRight)
            std::memmove(outputRight, inputRight, sizeof(float) * static_cast<std::size_t>(count));
        return;
    }

    const DidestControls controls = state.controls;
    float target = state.samplesPerMinute / controls.bpm; // one beat
    if (!(target < static_cast<float>(kDidestMaxDelay)))
        target = static_cast<float>(kDidestMaxDelay);
    const DidestFilterCoefficients highpass = butterworthHighPass(prewarp(state, controls.highpass));
    const DidestFilterCoefficients lowpass = butterworthLowPass(prewarp(state, controls.lowpass));
    const float feedback = controls.feedback / 100.0f;
    const float level = controls.level / 100.0f;
    const float gain = controls.gain / 100.0f;
    const float step = state.fadeStep;

    float ramp = state.ramp;
    float position = state.position;
    float tapA = state.tapA;
    float tapB = state.tapB;
    std::uint32_t counter = state.counter;

    const float* inputs[2] = {inputLeft, inputRight};
    float* outputs[2] = {outputLeft, outputRight};

    for (std::int32_t i = 0; i < count; ++i)
    {
        // Crossfade control: every test reads the previous sample's values.
        float nextRamp = 0.0f;
        if (ramp != 0.0f)
            nextRamp = (position > 0.0f && position < 1.0f) ? ramp : 0.0f;
        else if (position == 0.0f && target != tapA)
            nextRamp = step;
        else if (position == 1.0f && target != tapB)
            nextRamp = -step;
        const float nextTapB = (position <= 0.0f && tapA != target) ? target : tapB;
        const float nextTapA = (position >= 1.0f && tapB != target) ? target : tapA;
        ramp = nextRamp;
        tapA = nextTapA;
        tapB = nextTapB;
        position = std::clamp(position + ramp, 0.0f, 1.0f);

        const std::uint32_t readA = (counter - wholeTap(tapA)) & kDidestLineMask;
        const std::uint32_t readB = (counter - wholeTap(tapB)) & kDidestLineMask;
        const std::uint32_t write = counter & kDidestLineMask;

        // Both inputs are read before either output is written, so any aliasing of the buffers is safe.
        const float x[2] = {inputs[0][i], inputs[1][i]};
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            DidestChannelState& channel = state.channels[c];
            float* line = state.lines[c];

            float fed = runDidestFilter(highpass, channel.highpass, feedback * channel.delayed);
            fed = runDidestFilter(lowpass, channel.lowpass, fed);
            line[write] = x[c] + fed;

            const float echo = line[readA] * (1.0f - position) + line[readB] * position;
            channel.delayed = level * echo;
            y[c] = x[c] + gain * channel.delayed;
        }
        outputs[0][i] = y[0];
        outputs[1][i] = y[1];
        ++counter;
    }

    state.ramp = ramp;
    state.position = position;
    state.tapA = tapA;
    state.tapB = tapB;
    state.counter = counter;
}
} // namespace veltrane::fx
