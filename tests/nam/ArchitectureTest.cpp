// Behaviour of each architecture on small hand-made models whose output is known, and the file's metadata.

#include "NamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace nam_test;
using nlohmann::json;

std::vector<double> ramp(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * static_cast<double>(i)) * 0.8;
    return x;
}

std::vector<double> runJson(const json& model, const std::vector<double>& in, const std::string& name)
{
    auto dsp = nam::get_dsp(writeScratch(name, model));
    return render(*dsp, in, {5, 16});
}

json linearModel(int rf, bool bias, const std::vector<double>& weights)
{
    return {{"version", "0.5.4"},
            {"architecture", "Linear"},
            {"config", {{"receptive_field", rf}, {"bias", bias}}},
            {"weights", weights}};
}

TEST(Linear, FirstWeightMultipliesTheCurrentSample)
{
    const std::vector<double> x = ramp(200);
    const std::vector<double> y = runJson(linearModel(3, false, {0.0, 0.0, 1.0}), x, "delay2.nam");
    for (std::size_t t = 0; t < x.size(); ++t)
        EXPECT_EQ(y[t], t >= 2 ? static_cast<double>(static_cast<float>(x[t - 2])) : 0.0) << t;
}

TEST(Linear, BiasIsAdded)
{
    const std::vector<double> x = ramp(50);
    const std::vector<double> y = runJson(linearModel(1, true, {0.5, 0.25}), x, "gain.nam");
    for (std::size_t t = 0; t < x.size(); ++t)
        EXPECT_EQ(y[t], static_cast<double>(static_cast<float>(x[t]) * 0.5f + 0.25f));
}

TEST(Linear, ResetForgetsEarlierAudio)
{
    auto dsp = nam::get_dsp(writeScratch("delay1.nam", linearModel(2, false, {0.0, 1.0})));
    dsp->Reset(48000.0, 8);
    double in[8] = {1, 1, 1, 1, 1, 1, 1, 1}, out[8];
    double* ip = in;
    double* op = out;
    dsp->process(&ip, &op, 8);
    dsp->Reset(48000.0, 8);
    dsp->process(&ip, &op, 8);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
}

json convNet(int dilation, bool batchnorm, const std::vector<double>& weights, const char* activation)
{
    return {{"version", "0.5.4"},
            {"architecture", "ConvNet"},
            {"config", {{"channels", 1}, {"dilations", {dilation}}, {"batchnorm", batchnorm}, {"activation", activation}}},
            {"weights", weights}};
}

TEST(ConvNet, LastTapIsTheCurrentSample)
{
    const std::vector<double> x = ramp(200);
    // Taps [older, current] = [1, 0], bias 0; head 1, bias 0: y[t] = relu(x[t - 3]).
    const std::vector<double> y = runJson(convNet(3, false, {1.0, 0.0, 0.0, 1.0, 0.0}, "ReLU"), x, "cn_delay.nam");
    for (std::size_t t = 0; t < x.size(); ++t) {
        const double expected = t >= 3 ? std::max(0.0, static_cast<double>(static_cast<float>(x[t - 3]))) : 0.0;
        EXPECT_EQ(y[t], expected) << t;
    }
}

TEST(ConvNet, BatchNormScalesAndShifts)
{
    const std::vector<double> x = ramp(100);
    // Taps [0, 1]; mean 0.1, var 3, weight 2, bias 0.5, eps 1: scale 2/sqrt(4) = 1, offset 0.5 - 0.1 = 0.4.
    const std::vector<double> y =
        runJson(convNet(1, true, {0.0, 1.0, 0.1, 3.0, 2.0, 0.5, 1.0, 1.0, 0.0}, "Hardtanh"), x, "cn_bn.nam");
    for (std::size_t t = 0; t < x.size(); ++t) {
        const float v = static_cast<float>(x[t]) * 1.0f + 0.4f;
        EXPECT_EQ(y[t], static_cast<double>(std::min(1.0f, std::max(-1.0f, v)))) << t;
    }
}

TEST(ConvNet, PrewarmCoversTheDilations)
{
    auto dsp = nam::get_dsp(writeScratch("cn.nam", makeConvNet(true)));
    EXPECT_EQ(dsp->GetPrewarmSamples(), 1 + 1 + 2);
    const std::vector<double> a = render(*dsp, referenceInput(), {64});
    const std::vector<double> b = render(*dsp, referenceInput(), {1, 7, 33});
    EXPECT_EQ(compare(a, b).maxAbs, 0.0);
    EXPECT_GT(compare(a, std::vector<double>(a.size(), 0.0)).maxAbs, 0.01);
}

TEST(Lstm, OneUnitMatchesTheEquations)
{
    // input 1, hidden 1: W (4 x 2, rows i f g o), b (4), h0, c0, head weight, head bias.
    const std::vector<double> w = {0.5, -0.3, 0.2, 0.4, -0.7, 0.6, 0.9, 0.1, 0.05, -0.05, 0.1, 0.2, 0.0, 0.0, 1.5, -0.1};
    const json model = {{"version", "0.5.4"},
                        {"architecture", "LSTM"},
                        {"config", {{"num_layers", 1}, {"input_size", 1}, {"hidden_size", 1}}},
                        {"weights", w},
                        {"sample_rate", 10}};
    auto dsp = nam::get_dsp(writeScratch("lstm1.nam", model));
    ASSERT_EQ(dsp->GetPrewarmSamples(), 5);
    dsp->SetPrewarmOnReset(false);
    const std::vector<double> x = ramp(64);
    const std::vector<double> y = render(*dsp, x, {64});
    double h = 0.0, c = 0.0;
    const auto sigma = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
    for (std::size_t t = 0; t < x.size(); ++t) {
        const double a[4] = {w[0] * x[t] + w[1] * h + w[8], w[2] * x[t] + w[3] * h + w[9],
                             w[4] * x[t] + w[5] * h + w[10], w[6] * x[t] + w[7] * h + w[11]};
        c = sigma(a[1]) * c + sigma(a[0]) * std::tanh(a[2]);
        h = sigma(a[3]) * std::tanh(c);
        EXPECT_NEAR(y[t], w[14] * h + w[15], 1e-6) << t;
    }
}

TEST(WaveNet, LastWeightIsTheHeadScale)
{
    json model = readJson(modelPath("wavenet.nam"));
    const std::vector<double> base = renderFile("wavenet.nam", {64});
    model["config"]["head_scale"] = 5.0;
    EXPECT_EQ(compare(base, runJson(model, referenceInput(), "scale_config.nam")).maxAbs, 0.0);
    auto& w = model["weights"];
    w[w.size() - 1] = w[w.size() - 1].get<double>() * 2.0;
    const std::vector<double> doubled = runJson(model, referenceInput(), "scale_weight.nam");
    for (std::size_t i = 0; i < base.size(); i += 997)
        EXPECT_NEAR(doubled[i], 2.0 * base[i], 1e-6);
}

TEST(WaveNet, FastTanhIsCloseToTanh)
{
    json model = readJson(modelPath("wavenet.nam"));
    for (auto& layer : model["config"]["layers"])
        layer["activation"] = "Fasttanh";
    const Difference d = compare(renderFile("wavenet.nam", {64}), runJson(model, referenceInput(), "fast.nam"));
    EXPECT_GT(d.maxAbs, 0.0);
    EXPECT_LT(d.maxAbs, 2e-3);
}

TEST(WaveNet, SlimmableKeyDoesNotChangeTheFullModel)
{
    json model = readJson(modelPath("slimmable_wavenet.nam"));
    const std::vector<double> slim = renderFile("slimmable_wavenet.nam", {64});
    model["config"]["layers"][0].erase("slimmable");
    EXPECT_EQ(compare(slim, runJson(model, referenceInput(), "unslim.nam")).maxAbs, 0.0);
}

TEST(SlimmableContainer, PlaysItsLastSubmodel)
{
    const json container = readJson(modelPath("A2.nam"));
    json last = container["config"]["submodels"].back()["model"];
    const Difference d = compare(renderFile("A2.nam", {64}), runJson(last, referenceInput(), "a2_last.nam"));
    EXPECT_EQ(d.maxAbs, 0.0);
}

TEST(Metadata, LevelsAndRateAreRead)
{
    auto wavenet = nam::get_dsp(modelPath("wavenet.nam"));
    EXPECT_EQ(wavenet->GetExpectedSampleRate(), 48000.0);
    ASSERT_TRUE(wavenet->HasLoudness());
    EXPECT_DOUBLE_EQ(wavenet->GetLoudness(), -20.020729064941406);
    ASSERT_TRUE(wavenet->HasInputLevel());
    EXPECT_EQ(wavenet->GetInputLevel(), static_cast<double>(18.3f)); // kept as float
    ASSERT_TRUE(wavenet->HasOutputLevel());
    EXPECT_EQ(wavenet->GetOutputLevel(), static_cast<double>(12.3f));

    auto standard = nam::get_dsp(modelPath("wavenet_a1_standard.nam"));
    EXPECT_EQ(standard->GetExpectedSampleRate(), -1.0);
    EXPECT_FALSE(standard->HasLoudness());
    EXPECT_THROW(standard->GetLoudness(), std::runtime_error);
    EXPECT_FALSE(standard->HasInputLevel());
    EXPECT_FALSE(standard->HasOutputLevel());

    // A container's own metadata, not its submodel's.
    auto a2 = nam::get_dsp(modelPath("A2.nam"));
    EXPECT_DOUBLE_EQ(a2->GetLoudness(), -26.383899688720703);
    EXPECT_EQ(a2->GetInputLevel(), static_cast<double>(14.76f));
    EXPECT_FALSE(a2->HasOutputLevel());
}

TEST(Metadata, NullValuesAreAbsent)
{
    json model = readJson(modelPath("wavenet.nam"));
    model["metadata"]["loudness"] = nullptr;
    auto dsp = nam::get_dsp(writeScratch("null_loudness.nam", model));
    EXPECT_FALSE(dsp->HasLoudness());
    model["metadata"] = nullptr;
    EXPECT_FALSE(nam::get_dsp(writeScratch("null_metadata.nam", model))->HasInputLevel());
}

TEST(Version, SupportedRangeLoads)
{
    json model = readJson(modelPath("wavenet.nam"));
    for (const char* v : {"0.5.0", "0.6.3", "0.7.0", "0.7.9"}) {
        model["version"] = v;
        EXPECT_NO_THROW(nam::get_dsp(writeScratch("version.nam", model))) << v;
    }
}

} // namespace
