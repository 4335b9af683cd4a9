#pragma once

#include <algorithm>
#include <vector>

namespace veltrane
{
// The dry copy an effect takes before it runs, and the dry/wet blend it ends with. It covers at most the prepared
// block size, so a longer block is processed only over its first maxBlockSize samples.
class DryMixBuffer
{
public:
    void prepare(int maxBlockSize)
    {
        const auto size = static_cast<std::size_t>(std::max(0, maxBlockSize));
        left.resize(size);
        right.resize(size);
    }

    int capacity() const noexcept { return static_cast<int>(left.size()); }

    // Copies the first samples of both channels and returns how many it took.
    int capture(const float* inLeft, const float* inRight, int numSamples) noexcept
    {
        const int count = std::max(0, std::min(numSamples, capacity()));
        std::copy(inLeft, inLeft + count, left.begin());
        std::copy(inRight, inRight + count, right.begin());
        return count;
    }

    // Blends the captured dry samples into the wet ones in place; the mix is clamped to 0..1.
    void mixInto(float* wetLeft, float* wetRight, int count, float mix) const noexcept
    {
        const float wetGain = std::clamp(mix, 0.0f, 1.0f);
        const float dryGain = 1.0f - wetGain;

        for (int i = 0; i < count; ++i)
        {
            const auto index = static_cast<std::size_t>(i);
            wetLeft[i] = left[index] * dryGain + wetLeft[i] * wetGain;
            wetRight[i] = right[index] * dryGain + wetRight[i] * wetGain;
        }
    }

private:
    std::vector<float> left, right;
};
} // namespace veltrane
