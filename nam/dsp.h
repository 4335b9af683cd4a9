#pragma once

#include <memory>

namespace nam {

namespace detail {
class Network;
struct ModelInfo;
} // namespace detail

// A loaded neural amp model, made by get_dsp(). Mono: one channel in, one channel out.
// Not thread-safe: one thread at a time per instance. process() allocates nothing and takes no lock.
class DSP {
public:
    DSP(std::unique_ptr<detail::Network> network, const detail::ModelInfo& info);
    virtual ~DSP();

    DSP(const DSP&) = delete;
    DSP& operator=(const DSP&) = delete;

    // Forgets all earlier audio and, unless turned off with SetPrewarmOnReset(false), puts the model in the state
    // that GetPrewarmSamples() zero samples leave, so the first output sample is already settled. Blocks of any
    // length may follow (maxBufferSize is accepted for compatibility; the buffers do not depend on it). The sample
    // rate is not used: the model runs at whatever rate it is fed. May allocate; call it off the audio thread.
    virtual void Reset(double sampleRate, int maxBufferSize);

    // input[0] and output[0] hold num_frames samples each and may be the same array. Any num_frames is allowed:
    // blocks longer than the last Reset's maximum are run in pieces, and num_frames <= 0 does nothing.
    // Works before the first Reset too (then without prewarm).
    virtual void process(double** input, double** output, int num_frames);

    // The rate the model was trained at, or -1 when the file does not say.
    double GetExpectedSampleRate() const;

    // Calibration values from the file's metadata; the model never applies them itself.
    // The getters throw std::runtime_error when the value is absent.
    bool HasLoudness() const;
    double GetLoudness() const;
    bool HasInputLevel() const;
    double GetInputLevel() const;
    bool HasOutputLevel() const;
    double GetOutputLevel() const;

    // Zero samples a Reset runs through the model before real audio.
    long GetPrewarmSamples() const;
    void SetPrewarmOnReset(bool prewarm);

private:
    void prepareChunk(int frames);
    void runChunk(int frames);

    std::unique_ptr<detail::Network> network_;
    std::unique_ptr<detail::ModelInfo> info_;
    std::unique_ptr<float[]> inBuffer_;
    std::unique_ptr<float[]> outBuffer_;
    int chunk_ = 0;
    bool pristine_ = false; // prepared, and nothing run or settled since
    bool prewarmOnReset_ = true;
};

} // namespace nam
