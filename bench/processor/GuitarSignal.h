#pragma once

#include <vector>

namespace veltrane::bench
{
// A repeating phrase of plucked strings at DI level (peaks near -10 dBFS) over a faint noise floor, so the gate,
// the compressor and the drives see what a guitar gives them. Deterministic: every run feeds the same samples.
class GuitarSignal
{
public:
    explicit GuitarSignal(double sampleRate);

    // The next numSamples of the phrase into both channels (a mono pickup on a stereo input).
    void fill(float* left, float* right, int numSamples) noexcept;

private:
    std::vector<float> phrase;
    std::size_t position = 0;
};
} // namespace veltrane::bench
