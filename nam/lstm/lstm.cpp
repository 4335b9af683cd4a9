#include "nam/lstm/lstm.h"

#include "nam/detail/config_reader.h"
#include "nam/detail/kernels.h"
#include "nam/detail/limits.h"
#include "nam/detail/weights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace nam::lstm {

namespace {

using namespace nam::detail;

struct LstmConfig {
    int numLayers = 1;
    int inputSize = 1;
    int hiddenSize = 1;
    int outChannels = 1;

    int layerInput(int l) const { return l == 0 ? inputSize : hiddenSize; }
    long long weightCount() const
    {
        const long long H = hiddenSize;
        long long n = 0;
        for (int l = 0; l < numLayers; ++l)
            n += 4 * H * (layerInput(l) + H) + 4 * H + 2 * H;
        return n + outChannels * H + outChannels;
    }
};

long paddedTo(long n, long multiple) { return (n + multiple - 1) / multiple * multiple; }

class LstmNetwork final : public Network {
public:
    LstmNetwork(const LstmConfig& config, double sampleRate, WeightReader& weights) : config_(config)
    {
        const int H = config.hiddenSize;
        const long P = paddedTo(H, kLstmPadding);
        layers_.resize(config.numLayers);
        int widest = 0;
        for (int l = 0; l < config.numLayers; ++l) {
            Layer& layer = layers_[l];
            const int cols = config.layerInput(l) + H;
            widest = std::max(widest, cols);
            // File rows are four blocks of H (gates i, f, g, o), each row a column per [x; h] entry. Stored column
            // by column, then gate, then unit, so one vector holds a gate's weights for several units.
            const float* w = weights.take(static_cast<std::size_t>(4 * H) * cols);
            const float* b = weights.take(static_cast<std::size_t>(4 * H));
            layer.w.assign(static_cast<std::size_t>(cols) * 4 * P, 0.0f);
            layer.bias.assign(static_cast<std::size_t>(4 * P), 0.0f);
            for (int row = 0; row < 4 * H; ++row) {
                const int gate = row / H;
                const int unit = row % H;
                for (int c = 0; c < cols; ++c)
                    layer.w[(static_cast<std::size_t>(c) * 4 + gate) * P + unit] = w[static_cast<std::size_t>(row) * cols + c];
                layer.bias[static_cast<std::size_t>(gate) * P + unit] = b[row];
            }
            const float* h0 = weights.take(static_cast<std::size_t>(H));
            const float* c0 = weights.take(static_cast<std::size_t>(H));
            layer.h0.assign(static_cast<std::size_t>(P), 0.0f);
            layer.c0.assign(static_cast<std::size_t>(P), 0.0f);
            std::copy(h0, h0 + H, layer.h0.begin());
            std::copy(c0, c0 + H, layer.c0.begin());
            layer.view = LstmLayerView{config.layerInput(l), H, P, nullptr, nullptr, nullptr, nullptr};
        }
        const float* head = weights.take(static_cast<std::size_t>(config.outChannels) * H);
        headW_.assign(head, head + static_cast<std::size_t>(config.outChannels) * H);
        const float* hb = weights.take(static_cast<std::size_t>(config.outChannels));
        headB_.assign(hb, hb + config.outChannels);
        v_.assign(static_cast<std::size_t>(widest), 0.0f);
        // Half a second of silence settles the state; without a known rate, one sample.
        prewarm_ = sampleRate > 0.0 ? static_cast<long long>(std::floor(0.5 * sampleRate)) : 1;
        restoreState();
    }

    int inputChannels() const override { return config_.inputSize; }
    int outputChannels() const override { return config_.outChannels; }
    long long prewarmSamples() const override { return prewarm_; }

    void prepare(int /*maxFrames*/) override { restoreState(); }

    void run(const float* const* in, float* const* out, int n) override { kernels().lstm(view_, in, out, n); }

    // Runs the zeros one at a time, stopping early once the state no longer changes (many trained files store the
    // state silence leads to, and then one step is enough).
    bool settle(long long samples) override
    {
        std::vector<float> zeros(static_cast<std::size_t>(config_.inputSize), 0.0f);
        std::vector<float> out(static_cast<std::size_t>(config_.outChannels));
        std::vector<const float*> in;
        std::vector<float*> outPtrs;
        for (auto& z : zeros)
            in.push_back(&z);
        for (auto& o : out)
            outPtrs.push_back(&o);
        std::vector<float> before;
        for (long long i = 0; i < samples; ++i) {
            before.clear();
            for (const auto& layer : layers_) {
                before.insert(before.end(), layer.h.begin(), layer.h.end());
                before.insert(before.end(), layer.c.begin(), layer.c.end());
            }
            kernels().lstm(view_, in.data(), outPtrs.data(), 1);
            std::size_t at = 0;
            bool same = true;
            for (const auto& layer : layers_) {
                same = same && std::memcmp(before.data() + at, layer.h.data(), layer.h.size() * sizeof(float)) == 0;
                at += layer.h.size();
                same = same && std::memcmp(before.data() + at, layer.c.data(), layer.c.size() * sizeof(float)) == 0;
                at += layer.c.size();
            }
            if (same)
                break;
        }
        return true;
    }

private:
    struct Layer {
        std::vector<float> w, bias, h0, c0, h, c;
        LstmLayerView view;
    };

    // Every Reset starts from the file's initial state, so a reset run repeats exactly.
    void restoreState()
    {
        views_.clear();
        for (auto& layer : layers_) {
            layer.h = layer.h0;
            layer.c = layer.c0;
            layer.view.w = layer.w.data();
            layer.view.bias = layer.bias.data();
            layer.view.h = layer.h.data();
            layer.view.c = layer.c.data();
            views_.push_back(layer.view);
        }
        view_ = LstmView{views_.data(), static_cast<int>(views_.size()), config_.outChannels, headW_.data(),
                         headB_.data(), v_.data()};
    }

    LstmConfig config_;
    std::vector<Layer> layers_;
    std::vector<LstmLayerView> views_;
    LstmView view_{};
    std::vector<float> headW_, headB_;
    std::vector<float> v_;
    long long prewarm_ = 1;
};

} // namespace

std::unique_ptr<Network> load(const ArchitectureInput& input)
{
    const json::Value& config = input.config;
    const Where& where = input.configWhere;
    LstmConfig c;
    c.numLayers = requireInt(config, "num_layers", where, 1, limits::kMaxLayers);
    c.inputSize = requireInt(config, "input_size", where, 1, limits::kMaxChannels);
    c.hiddenSize = requireInt(config, "hidden_size", where, 1, limits::kMaxChannels);
    const int inChannels = optionalInt(config, "in_channels", where, 1, 1, limits::kMaxChannels);
    c.outChannels = optionalInt(config, "out_channels", where, 1, 1, limits::kMaxChannels);
    if (inChannels != c.inputSize)
        where.key("input_size").fail("must equal in_channels (" + std::to_string(inChannels) + "), got " +
                                     std::to_string(c.inputSize));

    checkWeightCount(c.weightCount(), input.weights.size(), input.weightsWhere);
    const long long prewarm =
        input.sampleRate > 0.0 ? static_cast<long long>(std::floor(0.5 * input.sampleRate)) : 1;
    checkModelSize(0, prewarm, where);

    WeightReader weights(input.weights);
    return std::make_unique<LstmNetwork>(c, input.sampleRate, weights);
}

} // namespace nam::lstm
