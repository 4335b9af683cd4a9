#pragma once

// Runs a mono host block through a stage at the resampler's internal rate, in pieces that fit a fixed stack buffer,
// so no block length can grow the stack; the result equals one long block because the resampler streams.

#include "effects/UpDownResampler.h"

#include <algorithm>
#include <cstdint>

namespace veltrane::fx
{
// Internal-rate samples per piece.
constexpr std::int32_t kOversampledChunkCapacity = 2048;

// processInternal(count, samples) works in place on count internal-rate samples. When the converters could not be
// set up for the rate, the block passes unchanged. input and output may be the same buffer.
template <typename ProcessInternal>
void processOversampled(UpDownResampler& resampler, std::int32_t count, const float* input, float* output,
                        ProcessInternal&& processInternal)
{
    if (!resampler.isReady())
    {
        if (output != input && count > 0)
            std::copy(input, input + count, output);
        return;
    }

    const std::int32_t chunk = std::max<std::int32_t>(1, resampler.maxHostCount(kOversampledChunkCapacity));
    float internal[kOversampledChunkCapacity];

    for (std::int32_t done = 0; done < count;)
    {
        const std::int32_t n = std::min(chunk, count - done);
        // Above the internal rate a piece of a few samples can give no internal sample at all; the down-converter
        // still owes its host samples from what it holds, or the output would fall a sample behind.
        const std::int32_t produced = resampler.up(n, input + done, internal);
        if (produced > 0)
            processInternal(produced, internal);
        resampler.down(internal, output + done);
        done += n;
    }
}
} // namespace veltrane::fx
