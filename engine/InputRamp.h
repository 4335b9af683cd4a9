#pragma once

#include <cmath>

namespace veltrane
{
// The linear gain ramp (20 ms) that mutes and unmutes the input without a click.
struct InputRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int stepsLeft = 0;
    float step = 0.0f;
    int length = 0;

    void prepare(double rate, bool muted) noexcept
    {
        length = int(std::floor(0.02 * rate));
        current = target = muted ? 0.0f : 1.0f;
        stepsLeft = 0;
        step = 0.0f;
    }

    void jumpTo(float value) noexcept
    {
        current = target = value;
        stepsLeft = 0;
    }

    void setTarget(float newTarget) noexcept
    {
        if (std::abs(newTarget - target) <= 1.0e-6f)
            return;
        if (length < 1)
        {
            jumpTo(newTarget);
            return;
        }
        target = newTarget;
        stepsLeft = length;
        step = (target - current) / float(length);
    }

    float next() noexcept
    {
        float gain = target;
        if (stepsLeft > 0)
        {
            --stepsLeft;
            gain = stepsLeft == 0 ? target : current + step;
        }
        current = gain;
        return gain;
    }
};
} // namespace veltrane
