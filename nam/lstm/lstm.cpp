#include "nam/lstm/lstm.h"

#include "nam/detail/config_reader.h"
#include "nam/detail/kernels.h"
#include "nam/detail/limits.h"
#include "nam/detail/weights.h"

#include <algorithm>
#include <cmath>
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

class LstmNetwork final : public Network {
public:
    LstmNetwork(const LstmConfig& config, double sampleRate, WeightReader& weights) : config_(config)
    {
        const int H = config.hiddenSize;
        layers_.resize(config.numLayers);
        for (int l = 0; l < config.numLayers; ++l) {
            Layer& layer = layers_[l];
            const int cols = config.layerInput(l) + H;
            layer.cols = cols;
            // File rows come in gate order i, f, g, o; kept as i, f, o, g so the three sigmoid gates are adjacent.
            // Stored transposed (column by column) so one kernel call computes every gate.
            const float* w = weights.take(static_cast<std::size_t>(4 * H) * cols);
            const float* b = weights.take(static_cast<std::size_t>(4 * H));
            layer.wT.assign(static_cast<std::size_t>(4 * H) * cols, 0.0f);
            layer.bias.assign(static_cast<std::size_t>(4 * H), 0.0f);
            for (int fileRow = 0; fileRow < 4 * H; ++fileRow) {
                const int gate = fileRow / H;
                const int unit = fileRow % H;
                static constexpr int kStoredGate[4] = {0, 1, 3, 2};
                const int row = kStoredGate[gate] * H + unit;
                for (int c = 0; c < cols; ++c)
                    layer.wT[static_cast<std::size_t>(c) * 4 * H + row] = w[static_cast<std::size_t>(fileRow) * cols + c];
                layer.bias[row] = b[fileRow];
            }
            const float* h0 = weights.take(static_cast<std::size_t>(H));
            const float* c0 = weights.take(static_cast<std::size_t>(H));
            layer.h0.assign(h0, h0 + H);
            layer.c0.assign(c0, c0 + H);
        }
        const float* head = weights.take(static_cast<std::size_t>(config.outChannels) * H);
        headW_.assign(head, head + static_cast<std::size_t>(config.outChannels) * H);
        const float* hb = weights.take(static_cast<std::size_t>(config.outChannels));
        headB_.assign(hb, hb + config.outChannels);
        // Half a second of silence settles the state; without a known rate, one sample.
        prewarm_ = sampleRate > 0.0 ? static_cast<long long>(std::floor(0.5 * sampleRate)) : 1;
        restoreState();
    }

    int inputChannels() const override { return config_.inputSize; }
    int outputChannels() const override { return config_.outChannels; }
    long long prewarmSamples() const override { return prewarm_; }

    void prepare(int /*maxFrames*/) override { restoreState(); }

    void run(const float* const* in, float* const* out, int n) override
    {
        const Kernels& k = kernels();
        const int H = config_.hiddenSize;
        const int I = config_.inputSize;
        float* gates = gates_.data();
        float* tanhC = tanhC_.data();
        for (int t = 0; t < n; ++t) {
            for (int l = 0; l < config_.numLayers; ++l) {
                Layer& layer = layers_[l];
                float* v = layer.v.data();
                if (l == 0) {
                    for (int i = 0; i < I; ++i)
                        v[i] = in[i][t];
                } else {
                    std::copy(layers_[l - 1].h(), layers_[l - 1].h() + H, v);
                }
                // gates[r] = sum over c of W[r][c] v[c], then + bias
                k.dense(v, 1, layer.cols, layer.wT.data(), 4 * H, gates, 0, 4 * H, false);
                k.add(gates, layer.bias.data(), 4 * H);
                k.sigmoid(gates, 3 * H);
                k.tanh(gates + 3 * H, H);
                const float* gi = gates;
                const float* gf = gates + H;
                const float* go = gates + 2 * H;
                const float* gg = gates + 3 * H;
                float* c = layer.c.data();
                for (int u = 0; u < H; ++u)
                    c[u] = gf[u] * c[u] + gi[u] * gg[u];
                std::copy(c, c + H, tanhC);
                k.tanh(tanhC, H);
                float* h = layer.h();
                for (int u = 0; u < H; ++u)
                    h[u] = go[u] * tanhC[u];
            }
            const float* h = layers_.back().h();
            for (int o = 0; o < config_.outChannels; ++o) {
                const float* w = headW_.data() + static_cast<std::size_t>(o) * H;
                float y = w[0] * h[0];
                for (int u = 1; u < H; ++u)
                    y += w[u] * h[u];
                out[o][t] = y + headB_[o];
            }
        }
    }

private:
    struct Layer {
        int cols = 0;
        std::vector<float> wT;   // cols x 4H
        std::vector<float> bias; // 4H
        std::vector<float> h0, c0;
        std::vector<float> v; // layer input then hidden state: [x; h]
        std::vector<float> c;
        float* h() { return v.data() + (cols - static_cast<int>(c.size())); }
    };

    // Every Reset starts from the file's initial state, so a reset run repeats exactly.
    void restoreState()
    {
        const int H = config_.hiddenSize;
        for (auto& layer : layers_) {
            layer.v.assign(static_cast<std::size_t>(layer.cols), 0.0f);
            layer.c = layer.c0;
            std::copy(layer.h0.begin(), layer.h0.end(), layer.h());
        }
        gates_.assign(static_cast<std::size_t>(4 * H), 0.0f);
        tanhC_.assign(static_cast<std::size_t>(H), 0.0f);
    }

    LstmConfig config_;
    std::vector<Layer> layers_;
    std::vector<float> headW_, headB_;
    std::vector<float> gates_, tanhC_;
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
