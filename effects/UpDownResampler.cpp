#include "effects/UpDownResampler.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace veltrane::fx
{
namespace
{
constexpr unsigned kChannels = 1;
constexpr unsigned kHalfLength = 16;

// Feeds zeros with no output buffer, so the converter starts from silence and its first real output samples are
// its own delay of zeros.
void prime(Resampler& converter, int zeros)
{
    converter.inp_count = static_cast<unsigned>(std::max(zeros, 0));
    converter.inp_data = nullptr;
    converter.out_count = 1;
    converter.out_data = nullptr;
    converter.process();
}

std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}
} // namespace

std::int32_t UpDownResampler::setup(std::int32_t newInputRate, std::int32_t newOutputRate)
{
    inputRate = newInputRate;
    outputRate = newOutputRate;
    blockCount = 0;
    internalCount = 0;
    carryCount = 0;
    state = State::failed;

    // The converters take unsigned rates; a rate of 0 or less would wrap into a nonsense ratio.
    if (inputRate <= 0 || outputRate <= 0)
        return 1;
    if (inputRate == outputRate)
    {
        state = State::copying;
        return 0;
    }
    // One host sample's worth of internal samples has to fit in the carry.
    if ((outputRate + inputRate - 1) / inputRate + 2 > kCarryCapacity)
        return 1;

    if (const int result = upsampler.setup(static_cast<unsigned>(inputRate), static_cast<unsigned>(outputRate),
                                           kChannels, kHalfLength);
        result != 0)
        return result;
    prime(upsampler, upsampler.inpsize() - 1);

    if (const int result = downsampler.setup(static_cast<unsigned>(outputRate), static_cast<unsigned>(inputRate),
                                             kChannels, kHalfLength);
        result != 0)
        return result;
    prime(downsampler, downsampler.inpsize() - 2);

    // When the host rate is above the internal rate, the decimating up-converter can lag the down-converter's
    // demand by one internal sample at a block boundary; one zero of head start keeps every block complete.
    if (inputRate > outputRate)
    {
        carry[0] = 0.0f;
        carryCount = 1;
    }

    state = State::resampling;
    return 0;
}

std::int32_t UpDownResampler::maxInternalCount(std::int32_t count) const
{
    if (count <= 0)
        return 0;
    if (state != State::resampling || outputRate <= inputRate)
        return count;
    return clampToInt32((static_cast<std::int64_t>(count) * outputRate + inputRate - 1) / inputRate);
}

std::int32_t UpDownResampler::maxHostCount(std::int32_t internalCapacity) const
{
    if (internalCapacity <= 0)
        return 0;
    if (state != State::resampling || outputRate <= inputRate)
        return internalCapacity;
    return clampToInt32(static_cast<std::int64_t>(internalCapacity) * inputRate / outputRate);
}

std::int32_t UpDownResampler::up(std::int32_t count, const float* input, float* output)
{
    blockCount = 0;
    internalCount = 0;
    if (count <= 0)
        return 0;

    if (state == State::copying)
    {
        if (output != input)
            std::memmove(output, input, static_cast<std::size_t>(count) * sizeof(float));
        blockCount = count;
        return count;
    }
    if (state != State::resampling)
        return 0;

    // Room for every output the whole input can give, so the converter always takes all of it.
    const std::int32_t room = maxInternalCount(count);
    upsampler.inp_count = static_cast<unsigned>(count);
    upsampler.inp_data = const_cast<float*>(input); // read only; the converter's field is not const
    upsampler.out_count = static_cast<unsigned>(room);
    upsampler.out_data = output;
    upsampler.process();

    blockCount = count;
    internalCount = room - static_cast<std::int32_t>(upsampler.out_count);
    return internalCount;
}

void UpDownResampler::down(const float* input, float* output)
{
    const std::int32_t count = blockCount;
    blockCount = 0;
    if (count <= 0)
        return;

    if (state == State::copying)
    {
        if (output != input)
            std::memmove(output, input, static_cast<std::size_t>(count) * sizeof(float));
        return;
    }

    // Asking for exactly count outputs means the converter stops as soon as the block is full; whatever input it
    // has not needed yet waits in the carry for the next block.
    downsampler.out_count = static_cast<unsigned>(count);
    downsampler.out_data = output;

    if (carryCount > 0)
    {
        downsampler.inp_count = static_cast<unsigned>(carryCount);
        downsampler.inp_data = carry;
        downsampler.process();
        const auto left = static_cast<std::int32_t>(downsampler.inp_count);
        std::memmove(carry, carry + (carryCount - left), static_cast<std::size_t>(left) * sizeof(float));
        carryCount = left;
    }

    downsampler.inp_count = static_cast<unsigned>(internalCount);
    downsampler.inp_data = const_cast<float*>(input); // read only; the converter's field is not const
    downsampler.process();

    const auto left = static_cast<std::int32_t>(downsampler.inp_count);
    const std::int32_t kept = std::min(left, kCarryCapacity - carryCount);
    std::memcpy(carry + carryCount, input + (internalCount - left), static_cast<std::size_t>(kept) * sizeof(float));
    carryCount += kept;

    // Never reached with the head start above, but a short block must not leave stale samples behind.
    if (downsampler.out_count > 0)
        std::fill_n(downsampler.out_data, downsampler.out_count, 0.0f);

    internalCount = 0;
}
} // namespace veltrane::fx
