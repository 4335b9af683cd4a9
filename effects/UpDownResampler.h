#pragma once

// Runs a mono stage at a fixed internal rate: each host block is converted up, processed there by the caller, and
// converted back down to exactly the host block's length. Calls come in pairs: up() for a block, the caller's
// processing of the samples it got, then down() for the same block.

#include <zita-resampler/resampler.h>

#include <cstdint>

namespace veltrane::fx
{
class UpDownResampler
{
public:
    // 0 on success; otherwise the converter's non-zero setup result, and from then on up() yields nothing and down()
    // writes nothing. Equal rates make the object a plain copy.
    std::int32_t setup(std::int32_t inputRate, std::int32_t outputRate);

    // Converts count host samples; returns how many internal-rate samples it wrote to output. output must hold
    // maxInternalCount(count) floats. input and output may not overlap unless the rates are equal.
    std::int32_t up(std::int32_t count, const float* input, float* output);

    // Converts the internal-rate block of the preceding up() back and writes exactly its host count to output.
    // input and output may not overlap unless the rates are equal.
    void down(const float* input, float* output);

    // Floats the caller provides for up() with count host samples.
    std::int32_t maxInternalCount(std::int32_t count) const;

    // The longest host block whose internal block fits in capacity floats (at least 1 when capacity allows one
    // sample at all); lets a caller with a fixed buffer process long blocks in chunks.
    std::int32_t maxHostCount(std::int32_t internalCapacity) const;

    bool isReady() const { return state == State::resampling || state == State::copying; }

private:
    enum class State
    {
        unset,
        failed,
        copying,
        resampling
    };

    // Internal-rate samples that the down-converter did not need yet; at most one host sample's worth plus the
    // margin, so a fixed array is enough for every ratio the converters accept.
    static constexpr std::int32_t kCarryCapacity = 128;

    Resampler upsampler;
    Resampler downsampler;
    std::int32_t inputRate = 0;
    std::int32_t outputRate = 0;

    State state = State::unset;
    std::int32_t blockCount = 0;    // host count of the pending block
    std::int32_t internalCount = 0; // internal-rate samples the pending block produced
    std::int32_t carryCount = 0;
    float carry[kCarryCapacity] = {};
};
} // namespace veltrane::fx
