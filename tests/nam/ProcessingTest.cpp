// How a model runs: block sizes, Reset, in-place processing, blocks longer than the Reset maximum.

#include "NamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace nam_test;

const char* const kModels[] = {"wavenet.nam",     "lstm.nam",           "wavenet_a1_standard.nam",
                               "wavenet_a2_max.nam", "slimmable_container.nam", "A2.nam",
                               "trainer-identity/linear_10.nam"};

class EveryModel : public ::testing::TestWithParam<const char*> {};

// Every output sample is computed in the same order whatever the block, so the results are identical.
TEST_P(EveryModel, BlockSizesGiveIdenticalOutput)
{
    const std::vector<double> base = renderFile(GetParam(), {64});
    const std::vector<std::vector<int>> patterns = {{1}, {512}, {1, 7, 64, 33, 128, 5}, {4096}};
    for (const auto& p : patterns) {
        const Difference d = compare(base, renderFile(GetParam(), p));
        EXPECT_EQ(d.maxAbs, 0.0) << "blocks starting " << p[0] << ", first difference at " << d.firstDifferent;
    }
}

// A block longer than the Reset maximum is run in pieces, with the same result.
TEST_P(EveryModel, BlocksLongerThanResetMaximumAreProcessedWhole)
{
    const std::vector<double> base = renderFile(GetParam(), {64});
    const Difference d = compare(base, renderFile(GetParam(), {1000, 3, 5000}, 16));
    EXPECT_EQ(d.maxAbs, 0.0) << "first difference at " << d.firstDifferent;
}

TEST_P(EveryModel, SecondResetRepeatsTheFirstRun)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    const std::vector<double> first = render(*dsp, referenceInput(), {64});
    const std::vector<double> second = render(*dsp, referenceInput(), {128});
    EXPECT_EQ(compare(first, second).maxAbs, 0.0);
}

TEST_P(EveryModel, ResetSampleRateDoesNotChangeOutput)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    const std::vector<double> at48 = render(*dsp, referenceInput(), {64});
    dsp->Reset(44100.0, 64);
    std::vector<double> in = referenceInput();
    std::vector<double> at44(in.size());
    for (std::size_t pos = 0; pos < in.size(); pos += 64) {
        double* ip = in.data() + pos;
        double* op = at44.data() + pos;
        dsp->process(&ip, &op, static_cast<int>(std::min<std::size_t>(64, in.size() - pos)));
    }
    EXPECT_EQ(compare(at48, at44).maxAbs, 0.0);
}

TEST_P(EveryModel, InPlaceEqualsOutOfPlace)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    const std::vector<double> expected = render(*dsp, referenceInput(), {100});
    std::vector<double> buffer = referenceInput();
    dsp->Reset(48000.0, 100);
    for (std::size_t pos = 0; pos < buffer.size(); pos += 100) {
        double* p = buffer.data() + pos;
        dsp->process(&p, &p, static_cast<int>(std::min<std::size_t>(100, buffer.size() - pos)));
    }
    EXPECT_EQ(compare(expected, buffer).maxAbs, 0.0);
}

TEST_P(EveryModel, SilenceAfterResetGivesSteadyOutput)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    const std::vector<double> silence(2048, 0.0);
    const std::vector<double> out = render(*dsp, silence, {64});
    for (double v : out) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_EQ(v, out[0]) << "a prewarmed model must give a constant output for silence";
    }
}

TEST_P(EveryModel, ZeroAndNegativeFrameCountsChangeNothing)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    dsp->Reset(48000.0, 64);
    double in = 0.25, out = 123.0;
    double* ip = &in;
    double* op = &out;
    dsp->process(&ip, &op, 0);
    dsp->process(&ip, &op, -5);
    EXPECT_EQ(out, 123.0);
}

INSTANTIATE_TEST_SUITE_P(ExampleModels, EveryModel, ::testing::ValuesIn(kModels),
                         [](const auto& p) { return testName(p.param); });

// Without prewarm the output differs at first and equals the prewarmed output from the prewarm length on.
class PrewarmModel : public ::testing::TestWithParam<const char*> {};

TEST_P(PrewarmModel, PrewarmOnlyChangesTheFirstSamples)
{
    auto warm = nam::get_dsp(modelPath(GetParam()));
    auto cold = nam::get_dsp(modelPath(GetParam()));
    cold->SetPrewarmOnReset(false);
    const std::vector<double> a = render(*warm, referenceInput(), {64});
    const std::vector<double> b = render(*cold, referenceInput(), {64});
    const std::size_t prewarm = static_cast<std::size_t>(warm->GetPrewarmSamples());
    ASSERT_GT(prewarm, 1u);
    EXPECT_GT(compare(a, b).maxAbs, 1e-4) << "prewarm made no difference";
    EXPECT_EQ(compare(a, b, prewarm).maxAbs, 0.0);
}

// Before the first Reset a model runs as after Reset without prewarm.
TEST_P(PrewarmModel, ProcessBeforeResetRunsFromSilence)
{
    auto cold = nam::get_dsp(modelPath(GetParam()));
    cold->SetPrewarmOnReset(false);
    const std::vector<double> expected = render(*cold, referenceInput(), {64});
    auto fresh = nam::get_dsp(modelPath(GetParam()));
    std::vector<double> in = referenceInput();
    std::vector<double> out(in.size());
    for (std::size_t pos = 0; pos < in.size(); pos += 64) {
        double* ip = in.data() + pos;
        double* op = out.data() + pos;
        fresh->process(&ip, &op, static_cast<int>(std::min<std::size_t>(64, in.size() - pos)));
    }
    EXPECT_EQ(compare(expected, out).maxAbs, 0.0);
}

INSTANTIATE_TEST_SUITE_P(ConvolutionModels, PrewarmModel,
                         ::testing::Values("wavenet.nam", "wavenet_a1_standard.nam", "wavenet_a2_max.nam", "A2.nam"),
                         [](const auto& p) { return testName(p.param); });

// Reset fills the histories with their steady values instead of running the silence; it must be the same state.
struct PrewarmCase {
    const char* name;
    std::function<nlohmann::json()> model;
};

nlohmann::json smallLstm(int outputs)
{
    std::vector<double> w;
    const int H = 2;
    for (int i = 0; i < 4 * H * (1 + H) + 4 * H + 2 * H + outputs * H + outputs; ++i)
        w.push_back(std::sin(1.7 * i) * 0.6);
    return {{"version", "0.5.4"},
            {"architecture", "LSTM"},
            {"config", {{"num_layers", 1}, {"input_size", 1}, {"hidden_size", H}, {"out_channels", outputs}}},
            {"weights", w},
            {"sample_rate", 200}};
}

const PrewarmCase kPrewarmCases[] = {
    {"wavenet", [] { return readJson(modelPath("wavenet.nam")); }},
    {"standard", [] { return readJson(modelPath("wavenet_a1_standard.nam")); }},
    {"condition_dsp", [] { return readJson(modelPath("wavenet_condition_dsp.nam")); }},
    {"a2_max", [] { return readJson(modelPath("wavenet_a2_max.nam")); }},
    {"A2", [] { return readJson(modelPath("A2.nam")); }},
    {"convnet", [] { return makeConvNet(true); }},
    {"lstm_not_at_rest", [] { return smallLstm(1); }},
    {"lstm_condition_model",
     [] {
         nlohmann::json m = readJson(modelPath("wavenet_condition_dsp.nam"));
         m["config"]["condition_dsp"] = smallLstm(3);
         m["sample_rate"] = 200;
         return m;
     }},
};

class PrewarmState : public ::testing::TestWithParam<PrewarmCase> {};

TEST_P(PrewarmState, EqualsRunningTheSilence)
{
    const auto path = writeScratch(std::string("prewarm_") + GetParam().name + ".nam", GetParam().model());
    auto warm = nam::get_dsp(path);
    const std::vector<double> expected = render(*warm, referenceInput(), {64});

    auto cold = nam::get_dsp(path);
    cold->SetPrewarmOnReset(false);
    cold->Reset(48000.0, 64);
    std::vector<double> silence(static_cast<std::size_t>(warm->GetPrewarmSamples()), 0.0);
    std::vector<double> sink(silence.size());
    double* sp = silence.data();
    double* kp = sink.data();
    cold->process(&sp, &kp, static_cast<int>(silence.size()));
    std::vector<double> in = referenceInput();
    std::vector<double> out(in.size());
    for (std::size_t pos = 0; pos < in.size(); pos += 64) {
        double* ip = in.data() + pos;
        double* op = out.data() + pos;
        cold->process(&ip, &op, static_cast<int>(std::min<std::size_t>(64, in.size() - pos)));
    }
    const Difference d = compare(expected, out);
    EXPECT_GT(d.refRms, 1e-4);
    EXPECT_EQ(d.maxAbs, 0.0) << "first difference at " << d.firstDifferent;
}

INSTANTIATE_TEST_SUITE_P(Models, PrewarmState, ::testing::ValuesIn(kPrewarmCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Prewarm, LengthsFollowTheReceptiveField)
{
    EXPECT_EQ(nam::get_dsp(modelPath("wavenet_a1_standard.nam"))->GetPrewarmSamples(), 4093);
    EXPECT_EQ(nam::get_dsp(modelPath("wavenet.nam"))->GetPrewarmSamples(), 23);
    EXPECT_EQ(nam::get_dsp(modelPath("A2.nam"))->GetPrewarmSamples(), 6347);
    EXPECT_EQ(nam::get_dsp(modelPath("lstm.nam"))->GetPrewarmSamples(), 24000);
    EXPECT_EQ(nam::get_dsp(modelPath("trainer-identity/linear_10.nam"))->GetPrewarmSamples(), 0);
}

} // namespace
