#include "nam/dsp.h"

#include "nam/detail/limits.h"
#include "nam/detail/model_info.h"
#include "nam/detail/network.h"

#include <algorithm>
#include <stdexcept>

namespace nam {

DSP::DSP(std::unique_ptr<detail::Network> network, const detail::ModelInfo& info)
    : network_(std::move(network)), info_(std::make_unique<detail::ModelInfo>(info))
{
    if (!network_ || network_->inputChannels() != 1 || network_->outputChannels() != 1)
        throw std::invalid_argument("nam::DSP needs a mono network");
    // Sized as Reset sizes it, so that the first Reset finds the network already at the start of the stream.
    prepareChunk(detail::limits::kMaxChunkFrames);
}

DSP::~DSP() = default;

void DSP::prepareChunk(int frames)
{
    network_->prepare(frames);
    pristine_ = true;
    if (frames != chunk_) {
        inBuffer_ = std::make_unique<float[]>(static_cast<std::size_t>(frames));
        outBuffer_ = std::make_unique<float[]>(static_cast<std::size_t>(frames));
        chunk_ = frames;
    }
}

void DSP::runChunk(int frames)
{
    const float* in[1] = {inBuffer_.get()};
    float* out[1] = {outBuffer_.get()};
    pristine_ = false;
    network_->run(in, out, frames);
}

// The buffers are always sized for the largest piece, so a small maximum here (some hosts prepare with 1) never
// makes later, longer blocks run in tiny pieces.
void DSP::Reset(double /*sampleRate*/, int /*maxBufferSize*/)
{
    // Preparing again would only write the same zeros over memory the size of the model's whole history.
    if (!pristine_)
        prepareChunk(detail::limits::kMaxChunkFrames);
    if (!prewarmOnReset_)
        return;
    const long long prewarm = network_->prewarmSamples();
    pristine_ = false;
    if (network_->settle(prewarm))
        return;
    std::fill(inBuffer_.get(), inBuffer_.get() + chunk_, 0.0f);
    for (long long left = prewarm; left > 0;) {
        const int n = static_cast<int>(std::min<long long>(left, chunk_));
        runChunk(n);
        left -= n;
    }
}

void DSP::process(double** input, double** output, int num_frames)
{
    if (num_frames <= 0 || input == nullptr || output == nullptr || input[0] == nullptr || output[0] == nullptr)
        return;
    const double* in = input[0];
    double* out = output[0];
    float* inF = inBuffer_.get();
    const float* outF = outBuffer_.get();
    for (int done = 0; done < num_frames;) {
        const int n = std::min(chunk_, num_frames - done);
        for (int i = 0; i < n; ++i)
            inF[i] = static_cast<float>(in[done + i]);
        runChunk(n);
        for (int i = 0; i < n; ++i)
            out[done + i] = static_cast<double>(outF[i]);
        done += n;
    }
}

double DSP::GetExpectedSampleRate() const { return info_->expectedSampleRate; }

bool DSP::HasLoudness() const { return info_->loudness.has_value(); }
bool DSP::HasInputLevel() const { return info_->inputLevel.has_value(); }
bool DSP::HasOutputLevel() const { return info_->outputLevel.has_value(); }

double DSP::GetLoudness() const
{
    if (!info_->loudness)
        throw std::runtime_error("the model file gives no loudness");
    return *info_->loudness;
}

double DSP::GetInputLevel() const
{
    if (!info_->inputLevel)
        throw std::runtime_error("the model file gives no input level");
    return *info_->inputLevel;
}

double DSP::GetOutputLevel() const
{
    if (!info_->outputLevel)
        throw std::runtime_error("the model file gives no output level");
    return *info_->outputLevel;
}

long DSP::GetPrewarmSamples() const { return static_cast<long>(network_->prewarmSamples()); }

void DSP::SetPrewarmOnReset(bool prewarm) { prewarmOnReset_ = prewarm; }

} // namespace nam
