#include "nam/linear/linear.h"

#include "nam/detail/config_reader.h"
#include "nam/detail/history.h"
#include "nam/detail/kernels.h"
#include "nam/detail/limits.h"
#include "nam/detail/weights.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace nam::linear {

namespace {

using namespace nam::detail;

// Every one gives the same response; the choice only picked a speed trade-off in other readers.
constexpr const char* kImplementations[] = {"auto", "direct", "legacy", "old", "fft", "partitioned_fft",
                                            "partitioned-fft"};

class LinearNetwork final : public Network {
public:
    LinearNetwork(int receptiveField, bool bias, int inChannels, int outChannels, WeightReader& weights)
        : rf_(receptiveField), inChannels_(inChannels), outChannels_(outChannels)
    {
        const float* w = weights.take(static_cast<std::size_t>(rf_));
        taps_.assign(w, w + rf_);
        bias_ = bias ? weights.next() : 0.0f;
        hasBias_ = bias;
    }

    int inputChannels() const override { return inChannels_; }
    int outputChannels() const override { return outChannels_; }
    long long prewarmSamples() const override { return 0; }

    void prepare(int maxFrames) override { history_.configure(inChannels_, rf_ - 1, maxFrames); }

    // The history holds raw input, which silence leaves at zero: the prepared state already.
    bool settle(long long /*samples*/) override { return true; }
    bool finiteMemory() const override { return true; }

    void run(const float* const* in, float* const* out, int n) override
    {
        const Kernels& k = kernels();
        float* h = history_.reserve(n);
        const long stride = history_.stride();
        const int mapped = std::min(inChannels_, outChannels_);
        for (int c = 0; c < inChannels_; ++c)
            std::copy(in[c], in[c] + n, h + c * stride);
        for (int c = 0; c < mapped; ++c) {
            // Column j of the "matrix" is the input delayed by j frames: a row stride of -1.
            k.dense(taps_.data(), 1, rf_, h + c * stride, -1, out[c], 0, n, false);
            if (hasBias_)
                k.addBias(out[c], 0, 1, n, &bias_);
        }
        for (int c = mapped; c < outChannels_; ++c)
            std::fill(out[c], out[c] + n, 0.0f);
        history_.commit(n);
    }

private:
    int rf_;
    int inChannels_;
    int outChannels_;
    std::vector<float> taps_;
    float bias_ = 0.0f;
    bool hasBias_ = false;
    History history_;
};

} // namespace

std::unique_ptr<Network> load(const ArchitectureInput& input)
{
    const json::Value& config = input.config;
    const Where& where = input.configWhere;
    const int rf = requireInt(config, "receptive_field", where, 1, limits::kMaxDilation);
    const bool bias = requireBool(config, "bias", where);
    const int inChannels = optionalInt(config, "in_channels", where, 1, 1, limits::kMaxChannels);
    const int outChannels = optionalInt(config, "out_channels", where, 1, 1, limits::kMaxChannels);
    json::Value impl;
    if (optionalMember(config, "implementation", impl)) {
        std::string name(asString(impl, where.key("implementation")));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(std::begin(kImplementations), std::end(kImplementations), name) == std::end(kImplementations))
            where.key("implementation").fail("unknown implementation " + quoted(name));
    }

    checkWeightCount(static_cast<long long>(rf) + (bias ? 1 : 0), input.weights.size(), input.weightsWhere);
    checkModelSize(static_cast<long long>(inChannels) * (rf + limits::kMaxChunkFrames + 2048), 0, where);

    WeightReader weights(input.weights);
    return std::make_unique<LinearNetwork>(rf, bias, inChannels, outChannels, weights);
}

} // namespace nam::linear
