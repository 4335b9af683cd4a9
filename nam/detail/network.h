#pragma once

// The float-domain model behind a DSP, and behind a nested condition model. Buffers are channel-major:
// in[c][t] and out[c][t], t < n.

namespace nam::detail {

class Network {
public:
    virtual ~Network() = default;

    virtual int inputChannels() const = 0;
    virtual int outputChannels() const = 0;
    // Zero samples after which the output no longer depends on the state before them.
    virtual long long prewarmSamples() const = 0;

    // Sizes the buffers for blocks of up to maxFrames and returns to the start-of-stream state. May allocate.
    virtual void prepare(int maxFrames) = 0;
    // Runs n <= maxFrames frames. Allocates nothing.
    virtual void run(const float* const* in, float* const* out, int n) = 0;

    // Puts the network, just prepared, into the state that `samples` zero samples would leave, without running
    // them all, when it can do so exactly; returns false when it cannot (the caller then runs the zeros).
    virtual bool settle(long long /*samples*/) { return false; }
    // Whether the output for silence is constant once prewarmSamples() have passed (no recurrent state).
    virtual bool finiteMemory() const { return false; }
};

} // namespace nam::detail
