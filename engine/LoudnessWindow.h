#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace veltrane
{
// The last 400 ms of weighted power (left² + right² per sample) with a running sum, so the mean costs nothing per
// sample.
class LoudnessWindow
{
public:
    // Allocates; call before audio runs.
    void prepare(double sampleRate);

    void push(float power) noexcept
    {
        sum -= static_cast<double>(entries[static_cast<std::size_t>(writeIndex)]);
        entries[static_cast<std::size_t>(writeIndex)] = power;
        sum += static_cast<double>(power);
        writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
        if (count < length)
            ++count;
    }

    // Empties the window without reallocating.
    void clear() noexcept
    {
        std::fill(entries.begin(), entries.end(), 0.0f);
        writeIndex = 0;
        count = 0;
        sum = 0.0;
    }

    bool isPrepared() const noexcept { return length > 0; }
    int size() const noexcept { return length; }
    int validEntries() const noexcept { return count; }
    double mean() const noexcept { return count > 0 ? sum / count : 0.0; }

private:
    std::vector<float> entries;
    int length = 0;
    int writeIndex = 0;
    int count = 0;
    double sum = 0.0;
};
} // namespace veltrane
