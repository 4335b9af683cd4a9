#include "nam/wavenet/wavenet.h"

#include "nam/detail/aligned_floats.h"
#include "nam/detail/config_reader.h"
#include "nam/detail/kernels.h"
#include "nam/detail/limits.h"
#include "nam/wavenet/config.h"
#include "nam/wavenet/layer_array.h"

#include <algorithm>
#include <string>

namespace nam::wavenet {

namespace {

using namespace nam::detail;

class WaveNetNetwork final : public Network {
public:
    WaveNetNetwork(const WaveNetConfig& config, std::unique_ptr<Network> conditionModel, WeightReader& weights)
        : config_(config), conditionModel_(std::move(conditionModel))
    {
        for (const auto& a : config.arrays)
            arrays_.emplace_back(a, weights);
        if (config.hasPostHead) {
            const PostHeadConfig& p = config.postHead;
            int in = config.arrays.back().headSize;
            for (std::size_t i = 0; i < p.kernelSizes.size(); ++i) {
                const int out = p.outChannelsOf(static_cast<int>(i));
                postConvs_.emplace_back(in, out, p.kernelSizes[i], 1, true, 1);
                postConvs_.back().load(weights);
                in = out;
            }
            postHistory_.resize(postConvs_.size());
        }
        headScale_ = weights.next();
        prewarm_ = (conditionModel_ ? conditionModel_->prewarmSamples() : 1) + config.receptiveField();
    }

    int inputChannels() const override { return config_.inChannels; }
    int outputChannels() const override { return config_.outputChannels(); }
    long long prewarmSamples() const override { return prewarm_; }

    void prepare(int maxFrames) override
    {
        maxFrames_ = maxFrames;
        const std::size_t S = static_cast<std::size_t>(maxFrames);
        input_.assign(S * config_.inChannels, 0.0f);
        if (conditionModel_) {
            conditionModel_->prepare(maxFrames);
            condition_.assign(S * conditionModel_->outputChannels(), 0.0f);
            inPtrs_.resize(config_.inChannels);
            condPtrs_.resize(conditionModel_->outputChannels());
        }
        for (auto& a : arrays_)
            a.prepare(maxFrames);
        if (config_.hasPostHead) {
            int widest = std::max(config_.postHead.channels, config_.postHead.outChannels);
            widest = std::max(widest, config_.arrays.back().headSize);
            post_.assign(S * widest, 0.0f);
            for (std::size_t i = 0; i < postConvs_.size(); ++i)
                postHistory_[i].configure(postConvs_[i].in(), postConvs_[i].lookback(), maxFrames);
        }
    }

    void run(const float* const* in, float* const* out, int n) override { runFrames(in, out, n, false); }

    bool finiteMemory() const override { return !conditionModel_ || conditionModel_->finiteMemory(); }

    // Silence long enough to fill every receptive field leaves each history holding one constant column.
    bool settle(long long samples) override
    {
        if (samples < prewarm_ || !finiteMemory())
            return false;
        if (conditionModel_ && !conditionModel_->settle(samples)) {
            conditionModel_->prepare(maxFrames_);
            return false;
        }
        std::vector<float> zeros(static_cast<std::size_t>(config_.inChannels), 0.0f);
        std::vector<const float*> in(zeros.size());
        for (std::size_t c = 0; c < zeros.size(); ++c)
            in[c] = zeros.data() + c;
        std::vector<float> out(static_cast<std::size_t>(config_.outputChannels()));
        std::vector<float*> outPtrs(out.size());
        for (std::size_t c = 0; c < out.size(); ++c)
            outPtrs[c] = out.data() + c;
        runFrames(in.data(), outPtrs.data(), 1, true);
        return true;
    }

private:
    void runFrames(const float* const* in, float* const* out, int n, bool steady)
    {
        const Kernels& k = kernels();
        const long S = n; // rows of the block buffers are packed
        for (int c = 0; c < config_.inChannels; ++c)
            std::copy(in[c], in[c] + n, input_.data() + c * S);
        const float* cond = input_.data();
        if (conditionModel_) {
            for (int c = 0; c < config_.inChannels; ++c)
                inPtrs_[c] = input_.data() + c * S;
            for (std::size_t c = 0; c < condPtrs_.size(); ++c)
                condPtrs_[c] = condition_.data() + static_cast<long>(c) * S;
            conditionModel_->run(inPtrs_.data(), condPtrs_.data(), n);
            cond = condition_.data();
        }

        const float* layerIn = input_.data();
        long layerInStride = S;
        const float* headInit = nullptr;
        for (auto& a : arrays_) {
            if (steady)
                a.settle(layerIn, layerInStride, cond, S, headInit, S);
            else
                a.run(layerIn, layerInStride, cond, S, headInit, S, n);
            layerIn = a.residual();
            headInit = a.headOutput();
            layerInStride = a.rowStride();
        }

        const LayerArray& last = arrays_.back();
        const int headSize = config_.arrays.back().headSize;
        if (!config_.hasPostHead) {
            for (int c = 0; c < headSize; ++c) {
                std::copy(last.headOutput() + c * S, last.headOutput() + c * S + n, out[c]);
                k.scale(out[c], headScale_, n);
            }
            return;
        }

        // Post head: scale, then for each convolution its activation and the convolution.
        const float* h = last.headOutput();
        int rows = headSize;
        for (std::size_t i = 0; i < postConvs_.size(); ++i) {
            History& hist = postHistory_[i];
            float* x = hist.reserve(n);
            const long xs = hist.stride();
            for (int c = 0; c < rows; ++c) {
                std::copy(h + c * S, h + c * S + n, x + c * xs);
                if (i == 0)
                    k.scale(x + c * xs, headScale_, n);
            }
            config_.postHead.activation.apply(x, xs, rows, n);
            if (steady)
                hist.spreadBack();
            postConvs_[i].apply(x, xs, post_.data(), S, n);
            hist.commit(n);
            h = post_.data();
            rows = postConvs_[i].out();
        }
        for (int c = 0; c < rows; ++c)
            std::copy(post_.data() + c * S, post_.data() + c * S + n, out[c]);
    }

    WaveNetConfig config_;
    std::unique_ptr<Network> conditionModel_;
    std::vector<LayerArray> arrays_;
    std::vector<DilatedConv> postConvs_;
    std::vector<History> postHistory_;
    float headScale_ = 0.0f;
    long long prewarm_ = 1;

    int maxFrames_ = 0;
    AlignedFloats input_, condition_, post_;
    std::vector<const float*> inPtrs_;
    std::vector<float*> condPtrs_;
};

} // namespace

std::unique_ptr<Network> load(const ArchitectureInput& input)
{
    const json::Value& config = input.config;
    const Where& where = input.configWhere;

    LoadedModel condition;
    json::Value conditionValue;
    if (optionalMember(config, "condition_dsp", conditionValue)) {
        const Where cw = where.key("condition_dsp");
        condition = loadModel(conditionValue, cw, input.depth + 1);
        const double rate = condition.info.expectedSampleRate;
        if (rate != input.sampleRate)
            cw.key("sample_rate").fail("the condition model's rate (" + formatNumber(rate) +
                                       ") must equal the WaveNet's (" + formatNumber(input.sampleRate) + ")");
    }

    const WaveNetConfig wn = parseConfig(config, where, condition.network ? condition.network->outputChannels() : 0,
                                         condition.network != nullptr);
    if (condition.network && condition.network->inputChannels() != wn.inChannels)
        where.key("condition_dsp").fail("the condition model takes " +
                                        std::to_string(condition.network->inputChannels()) +
                                        " input channels but the WaveNet has " + std::to_string(wn.inChannels));

    checkWeightCount(wn.weightCount(), input.weights.size(), input.weightsWhere);
    checkModelSize(wn.stateFloats(),
                   wn.receptiveField() + (condition.network ? condition.network->prewarmSamples() : 1), where);

    WeightReader weights(input.weights);
    return std::make_unique<WaveNetNetwork>(wn, std::move(condition.network), weights);
}

} // namespace nam::wavenet
