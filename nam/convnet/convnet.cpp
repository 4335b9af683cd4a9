#include "nam/convnet/convnet.h"

#include "nam/detail/activation.h"
#include "nam/detail/config_reader.h"
#include "nam/detail/conv.h"
#include "nam/detail/history.h"
#include "nam/detail/kernels.h"
#include "nam/detail/limits.h"
#include "nam/detail/weights.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nam::convnet {

namespace {

using namespace nam::detail;

constexpr int kKernelSize = 2;

struct ConvNetConfig {
    int channels = 1;
    std::vector<int> dilations;
    bool batchnorm = false;
    Activation activation;
    int groups = 1;
    int inChannels = 1;
    int outChannels = 1;

    int blockInput(std::size_t i) const { return i == 0 ? inChannels : channels; }
    long long weightCount() const
    {
        long long n = 0;
        for (std::size_t i = 0; i < dilations.size(); ++i) {
            n += DilatedConv::weightCount(blockInput(i), channels, kKernelSize, !batchnorm, groups);
            if (batchnorm)
                n += 4LL * channels + 1;
        }
        return n + static_cast<long long>(outChannels) * channels + outChannels;
    }
};

class ConvNetNetwork final : public Network {
public:
    ConvNetNetwork(const ConvNetConfig& config, WeightReader& weights, const Where& where) : config_(config)
    {
        const int C = config.channels;
        blocks_.resize(config.dilations.size());
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            Block& b = blocks_[i];
            b.conv = DilatedConv(config.blockInput(i), C, kKernelSize, config.dilations[i], !config.batchnorm,
                                 config.groups);
            b.conv.load(weights);
            if (config.batchnorm) {
                const float* mean = weights.take(static_cast<std::size_t>(C));
                const float* var = weights.take(static_cast<std::size_t>(C));
                const float* weight = weights.take(static_cast<std::size_t>(C));
                const float* bias = weights.take(static_cast<std::size_t>(C));
                const float eps = weights.next();
                b.scale.resize(C);
                b.offset.resize(C);
                for (int c = 0; c < C; ++c) {
                    const float denom = std::sqrt(eps + var[c]);
                    if (!(denom > 0.0f) || !std::isfinite(denom))
                        where.fail("batch norm of block " + std::to_string(i) + ", channel " + std::to_string(c) +
                                   ": variance + eps must be positive");
                    b.scale[c] = weight[c] / denom;
                    b.offset[c] = bias[c] - b.scale[c] * mean[c];
                }
            }
        }
        head_ = Conv1x1(C, config.outChannels, true, 1);
        head_.load(weights);
        prewarm_ = 1;
        for (int d : config.dilations)
            prewarm_ += d;
    }

    int inputChannels() const override { return config_.inChannels; }
    int outputChannels() const override { return config_.outChannels; }
    long long prewarmSamples() const override { return prewarm_; }

    void prepare(int maxFrames) override
    {
        maxFrames_ = maxFrames;
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            blocks_[i].input.configure(config_.blockInput(i), blocks_[i].conv.lookback(), maxFrames);
        y_.assign(static_cast<std::size_t>(maxFrames) * config_.channels, 0.0f);
        out_.assign(static_cast<std::size_t>(maxFrames) * config_.outChannels, 0.0f);
    }

    void run(const float* const* in, float* const* out, int n) override { runFrames(in, out, n, false); }

    bool finiteMemory() const override { return true; }

    bool settle(long long samples) override
    {
        if (samples < prewarm_)
            return false;
        std::vector<float> zeros(static_cast<std::size_t>(config_.inChannels), 0.0f);
        std::vector<float> out(static_cast<std::size_t>(config_.outChannels));
        std::vector<const float*> in;
        std::vector<float*> outPtrs;
        for (auto& z : zeros)
            in.push_back(&z);
        for (auto& o : out)
            outPtrs.push_back(&o);
        runFrames(in.data(), outPtrs.data(), 1, true);
        return true;
    }

private:
    void runFrames(const float* const* in, float* const* out, int n, bool steady)
    {
        const long S = n; // packed rows
        const int C = config_.channels;
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            Block& b = blocks_[i];
            float* x = b.input.reserve(n);
            const long xs = b.input.stride();
            for (int c = 0; c < config_.blockInput(i); ++c) {
                const float* src = i == 0 ? in[c] : y_.data() + c * S;
                std::copy(src, src + n, x + c * xs);
            }
            if (steady)
                b.input.spreadBack();
            b.conv.apply(x, xs, y_.data(), S, n);
            b.input.commit(n);
            if (config_.batchnorm) {
                for (int c = 0; c < C; ++c) {
                    float* row = y_.data() + c * S;
                    const float s = b.scale[c], l = b.offset[c];
                    for (int t = 0; t < n; ++t)
                        row[t] = row[t] * s + l;
                }
            }
            config_.activation.apply(y_.data(), S, C, n);
        }
        head_.apply(y_.data(), S, out_.data(), S, n);
        for (int c = 0; c < config_.outChannels; ++c)
            std::copy(out_.data() + c * S, out_.data() + c * S + n, out[c]);
    }

    struct Block {
        DilatedConv conv;
        std::vector<float> scale, offset; // batch norm folded into y * scale + offset
        History input;
    };

    ConvNetConfig config_;
    std::vector<Block> blocks_;
    Conv1x1 head_;
    long long prewarm_ = 1;
    int maxFrames_ = 0;
    std::vector<float> y_, out_;
};

} // namespace

std::unique_ptr<Network> load(const ArchitectureInput& input)
{
    const json::Value& config = input.config;
    const Where& where = input.configWhere;
    ConvNetConfig c;
    c.channels = requireInt(config, "channels", where, 1, limits::kMaxChannels);
    c.dilations = asIntArray(requireMember(config, "dilations", where), where.key("dilations"), 1, limits::kMaxDilation);
    if (c.dilations.empty())
        where.key("dilations").fail("must list at least one block");
    if (c.dilations.size() > static_cast<std::size_t>(limits::kMaxLayers))
        where.key("dilations").fail("lists too many blocks");
    c.batchnorm = requireBool(config, "batchnorm", where);
    c.activation = parseActivation(requireMember(config, "activation", where), where.key("activation"));
    checkActivationRows(c.activation, c.channels, where.key("activation"));
    c.groups = optionalInt(config, "groups", where, 1, 1, limits::kMaxChannels);
    c.inChannels = optionalInt(config, "in_channels", where, 1, 1, limits::kMaxChannels);
    c.outChannels = optionalInt(config, "out_channels", where, 1, 1, limits::kMaxChannels);
    if (c.channels % c.groups != 0 || c.inChannels % c.groups != 0)
        where.key("groups").fail(std::to_string(c.groups) + " groups do not divide the " +
                                 std::to_string(c.inChannels) + " input and " + std::to_string(c.channels) +
                                 " channels");

    checkWeightCount(c.weightCount(), input.weights.size(), input.weightsWhere);
    long long state = 0, rf = 1;
    for (std::size_t i = 0; i < c.dilations.size(); ++i) {
        state += static_cast<long long>(c.blockInput(i)) * (c.dilations[i] + limits::kMaxChunkFrames + 2048);
        rf += c.dilations[i];
    }
    checkModelSize(state, rf, where);

    WeightReader weights(input.weights);
    return std::make_unique<ConvNetNetwork>(c, weights, input.weightsWhere);
}

} // namespace nam::convnet
