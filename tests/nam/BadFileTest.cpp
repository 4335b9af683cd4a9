// Broken model files, made from the good example files. Each must be refused with a std::runtime_error that names
// the file and says what is wrong, including files other readers accept silently or crash on.

#include "NamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace nam_test;
using nlohmann::json;

using Mutation = std::function<void(json&)>;

struct BadFile {
    const char* name;
    const char* base; // example model the file is made from
    Mutation mutate;
    const char* message; // fragment the error must contain
};

json& layer(json& m, int i) { return m["config"]["layers"][i]; }

void addWeight(json& m) { m["weights"].push_back(0.125); }
void dropWeight(json& m) { m["weights"].erase(m["weights"].size() - 1); }
void noWeights(json& m) { m["weights"] = json::array(); }

const BadFile kBadFiles[] = {
    // Top-level keys
    {"MissingVersion", "wavenet.nam", [](json& m) { m.erase("version"); }, "version: missing"},
    {"MissingArchitecture", "wavenet.nam", [](json& m) { m.erase("architecture"); }, "architecture: missing"},
    {"MissingConfig", "wavenet.nam", [](json& m) { m.erase("config"); }, "config: missing"},
    {"MissingWeights", "lstm.nam", [](json& m) { m.erase("weights"); }, "weights: missing"},
    {"VersionTooOld", "wavenet.nam", [](json& m) { m["version"] = "0.4.9"; }, "unsupported version \"0.4.9\""},
    {"VersionMinorTooNew", "wavenet.nam", [](json& m) { m["version"] = "0.8.0"; }, "unsupported version"},
    {"VersionMajor", "wavenet.nam", [](json& m) { m["version"] = "1.0.0"; }, "unsupported version"},
    {"VersionTwoParts", "wavenet.nam", [](json& m) { m["version"] = "0.7"; }, "version: must be a version string"},
    {"VersionWords", "wavenet.nam", [](json& m) { m["version"] = "abc"; }, "version: must be a version string"},
    {"VersionSuffix", "wavenet.nam", [](json& m) { m["version"] = "0.5.4-beta"; }, "must be a version string"},
    {"VersionNumber", "wavenet.nam", [](json& m) { m["version"] = 0.5; }, "version: must be a version string"},
    {"LowerCaseArchitecture", "wavenet.nam", [](json& m) { m["architecture"] = "wavenet"; },
     "unknown architecture \"wavenet\""},
    {"ConfigNotObject", "lstm.nam", [](json& m) { m["config"] = json::array(); }, "config: must be an object"},
    {"WeightString", "wavenet.nam", [](json& m) { m["weights"][3] = "0.5"; }, "weights[3]: must be a number"},
    {"WeightNull", "lstm.nam", [](json& m) { m["weights"][0] = nullptr; }, "weights[0]: must be a number"},
    {"WeightTooLarge", "lstm.nam", [](json& m) { m["weights"][1] = 1e39; }, "weights[1]: is outside the range"},
    {"WeightsNotArray", "lstm.nam", [](json& m) { m["weights"] = 3; }, "weights: must be an array"},
    {"SampleRateNull", "wavenet.nam", [](json& m) { m["sample_rate"] = nullptr; }, "sample_rate: must be a number"},
    {"SampleRateString", "wavenet.nam", [](json& m) { m["sample_rate"] = "48000"; }, "sample_rate: must be a number"},
    {"SampleRateZero", "lstm.nam", [](json& m) { m["sample_rate"] = 0; }, "sample_rate: must be a positive rate"},
    {"SampleRateHuge", "lstm.nam", [](json& m) { m["sample_rate"] = 1e12; }, "sample_rate: must be a positive rate"},
    {"LoudnessString", "wavenet.nam", [](json& m) { m["metadata"]["loudness"] = "loud"; },
     "metadata.loudness: must be a number"},
    {"MetadataArray", "wavenet.nam", [](json& m) { m["metadata"] = json::array(); }, "metadata: must be an object"},

    // Weight counts, for every architecture
    {"WaveNetOneTooMany", "wavenet.nam", addWeight, "weights: the config needs 131 weights but the file has 132"},
    {"WaveNetOneTooFew", "wavenet.nam", dropWeight, "weights: the config needs 131 weights but the file has 130"},
    {"WaveNetNoWeights", "wavenet.nam", noWeights, "the config needs 131 weights but the file has 0"},
    {"StandardOneTooFew", "wavenet_a1_standard.nam", dropWeight, "needs 13802 weights but the file has 13801"},
    {"LstmOneTooMany", "lstm.nam", addWeight, "the config needs 70 weights but the file has 71"},
    {"LstmOneTooFew", "lstm.nam", dropWeight, "the config needs 70 weights but the file has 69"},
    {"LstmNoWeights", "lstm.nam", noWeights, "the config needs 70 weights but the file has 0"},
    {"LinearOneTooMany", "trainer-identity/linear_10.nam", addWeight, "needs 10 weights but the file has 11"},
    {"LinearOneTooFew", "trainer-identity/linear_10.nam", dropWeight, "needs 10 weights but the file has 9"},
    {"LinearNoWeights", "trainer-identity/linear_1.nam", noWeights, "needs 1 weights but the file has 0"},
    {"ConvNetOneTooMany", "convnet", addWeight, "the config needs 19 weights but the file has 20"},
    {"ConvNetOneTooFew", "convnet", dropWeight, "the config needs 19 weights but the file has 18"},
    {"ConvNetNoWeights", "convnet", noWeights, "the config needs 19 weights but the file has 0"},
    {"A2MaxOneTooFew", "wavenet_a2_max.nam", dropWeight, "needs 818 weights but the file has 817"},
    {"ContainerWithWeights", "slimmable_container.nam", addWeight, "weights: must be empty for a SlimmableContainer"},

    // Missing or wrong config keys
    {"WaveNetMissingLayers", "wavenet.nam", [](json& m) { m["config"].erase("layers"); }, "config.layers: missing"},
    {"WaveNetEmptyLayers", "wavenet.nam", [](json& m) { m["config"]["layers"] = json::array(); },
     "config.layers: must be a non-empty array"},
    {"WaveNetMissingHeadScale", "wavenet.nam", [](json& m) { m["config"].erase("head_scale"); },
     "config.head_scale: missing"},
    {"LstmMissingHiddenSize", "lstm.nam", [](json& m) { m["config"].erase("hidden_size"); },
     "config.hidden_size: missing"},
    {"LstmZeroLayers", "lstm.nam", [](json& m) { m["config"]["num_layers"] = 0; },
     "config.num_layers: must be a whole number from 1"},
    {"LstmInputSizeNotChannels", "lstm.nam", [](json& m) { m["config"]["input_size"] = 2; },
     "config.input_size: must equal in_channels"},
    {"LinearMissingBias", "trainer-identity/linear_1.nam", [](json& m) { m["config"].erase("bias"); },
     "config.bias: missing"},
    {"LinearBadImplementation", "trainer-identity/linear_1.nam", [](json& m) { m["config"]["implementation"] = "gpu"; },
     "config.implementation: unknown implementation \"gpu\""},
    {"ConvNetMissingBatchnorm", "convnet", [](json& m) { m["config"].erase("batchnorm"); }, "config.batchnorm: missing"},
    {"LayerMissingChannels", "wavenet.nam", [](json& m) { layer(m, 0).erase("channels"); },
     "config.layers[0].channels: missing"},
    {"LayerChannelsFraction", "wavenet.nam", [](json& m) { layer(m, 0)["channels"] = 2.5; },
     "config.layers[0].channels: must be a whole number"},
    {"LayerMissingKernel", "wavenet.nam", [](json& m) { layer(m, 1).erase("kernel_size"); },
     "config.layers[1].kernel_size: missing"},
    {"LayerBothKernelKeys", "wavenet.nam", [](json& m) { layer(m, 0)["kernel_sizes"] = {3, 3}; },
     "config.layers[0].kernel_sizes: give either kernel_size or kernel_sizes, not both"},
    {"LayerKernelSizesLength", "wavenet.nam",
     [](json& m) {
         layer(m, 0).erase("kernel_size");
         layer(m, 0)["kernel_sizes"] = {3, 3, 3};
     },
     "config.layers[0].kernel_sizes: has 3 entries but there are 2 layers"},
    {"LayerMissingHead", "wavenet.nam", [](json& m) { layer(m, 0).erase("head_size"); },
     "config.layers[0].head: missing"},
    {"LayerMissingHeadBias", "wavenet.nam", [](json& m) { layer(m, 1).erase("head_bias"); },
     "config.layers[1].head_bias: missing"},
    {"HeadObjectMissingBias", "trainer-identity/wavenet_minimal.nam", [](json& m) { layer(m, 0)["head"].erase("bias"); },
     "config.layers[0].head.bias: missing"},
    {"ZeroDilation", "wavenet.nam", [](json& m) { layer(m, 0)["dilations"][1] = 0; },
     "config.layers[0].dilations[1]: must be a whole number from 1"},
    {"UnknownActivation", "wavenet.nam", [](json& m) { layer(m, 0)["activation"] = "Foo"; },
     "config.layers[0].activation: unknown activation \"Foo\""},
    {"ActivationCase", "wavenet.nam", [](json& m) { layer(m, 1)["activation"] = "tanh"; },
     "unknown activation \"tanh\""},
    {"ActivationListLength", "wavenet.nam", [](json& m) { layer(m, 0)["activation"] = {"Tanh"}; },
     "config.layers[0].activation: has 1 entries but there are 2 layers"},
    {"UnknownGatingMode", "wavenet.nam", [](json& m) { layer(m, 0)["gating_mode"] = "weird"; },
     "config.layers[0].gating_mode: unknown gating mode \"weird\""},
    {"GatedNotBool", "wavenet.nam", [](json& m) { layer(m, 0)["gated"] = "no"; },
     "config.layers[0].gated: must be true or false"},
    {"ArrayChannelMismatch", "wavenet.nam", [](json& m) { layer(m, 1)["channels"] = 3; },
     "config.layers[1].channels: must equal the head size of layer array 0 (2), got 3"},
    {"ArrayInputSizeMismatch", "wavenet.nam", [](json& m) { layer(m, 1)["input_size"] = 2; },
     "config.layers[1].input_size: must equal the channels of layer array 0 (3), got 2"},
    {"FirstInputSizeMismatch", "wavenet.nam", [](json& m) { layer(m, 0)["input_size"] = 2; },
     "config.layers[0].input_size: must equal in_channels (1), got 2"},
    {"ConditionSizeMismatch", "wavenet.nam", [](json& m) { layer(m, 0)["condition_size"] = 2; },
     "config.layers[0].condition_size: must be 1"},
    {"GroupsDoNotDivide", "wavenet_a2_max.nam", [](json& m) { layer(m, 0)["groups_input_mixin"] = 3; },
     "config.layers[0].groups_input_mixin: 3 groups do not divide"},
    {"Layer1x1MissingGroups", "wavenet_a2_max.nam", [](json& m) { layer(m, 0)["layer1x1"].erase("groups"); },
     "config.layers[0].layer1x1.groups: missing"},
    {"Head1x1MissingOutChannels", "wavenet_a2_max.nam", [](json& m) { layer(m, 0)["head1x1"].erase("out_channels"); },
     "config.layers[0].head1x1.out_channels: missing"},
    {"InactiveLayer1x1NeedsFullBottleneck", "wavenet_a2_max.nam",
     [](json& m) {
         layer(m, 0)["layer1x1"]["active"] = false;
         layer(m, 0)["bottleneck"] = 2;
     },
     "config.layers[0].bottleneck: must equal channels (4) when layer1x1 is inactive"},
    {"FilmNotObject", "wavenet_a2_max.nam", [](json& m) { layer(m, 0)["conv_pre_film"] = 3; },
     "config.layers[0].conv_pre_film: must be false or an object"},
    {"PReLUSlopeCount", "wavenet_a2_max.nam",
     [](json& m) { m["config"]["condition_dsp"]["config"]["layers"][1]["activation"][0]["negative_slopes"] = {0.1, 0.2, 0.3}; },
     "config.condition_dsp.config.layers[1].activation[0]: PReLU has 3 negative_slopes but is applied to 2 channels"},
    {"UnknownSlimmingMethod", "slimmable_wavenet.nam", [](json& m) { layer(m, 0)["slimmable"]["method"] = "magic"; },
     "config.layers[0].slimmable.method: unknown slimming method \"magic\""},
    {"PostHeadInChannels", "wavenet.nam",
     [](json& m) {
         m["config"]["head"] = {{"channels", 2}, {"out_channels", 1}, {"kernel_sizes", {1}}, {"activation", "Tanh"},
                                {"in_channels", 5}};
     },
     "config.head.in_channels: must equal the last layer array's head size (1), got 5"},
    {"HugeDilation", "wavenet.nam", [](json& m) { layer(m, 0)["dilations"] = {1000000, 1000000}; },
     "than this reader allows"},
    {"StereoModel", "trainer-identity/linear_1.nam", [](json& m) { m["config"]["in_channels"] = 2; },
     "only mono models (1 in, 1 out) can be played"},

    // Nested models
    {"ConditionModelMissingVersion", "wavenet_condition_dsp.nam", [](json& m) { m["config"]["condition_dsp"].erase("version"); },
     "config.condition_dsp.version: missing"},
    {"ConditionModelMissingConfig", "wavenet_condition_dsp.nam", [](json& m) { m["config"]["condition_dsp"].erase("config"); },
     "config.condition_dsp.config: missing"},
    {"ConditionModelMissingWeights", "wavenet_condition_dsp.nam", [](json& m) { m["config"]["condition_dsp"].erase("weights"); },
     "config.condition_dsp.weights: missing"},
    {"ConditionModelWeightCount", "wavenet_condition_dsp.nam", [](json& m) { m["config"]["condition_dsp"]["weights"].push_back(1); },
     "config.condition_dsp.weights: the config needs 137 weights but the file has 138"},
    {"ConditionModelRate", "wavenet_condition_dsp.nam", [](json& m) { m["config"]["condition_dsp"]["sample_rate"] = 44100; },
     "config.condition_dsp.sample_rate: the condition model's rate (44100) must equal the WaveNet's (48000)"},
    {"ConditionModelOutputs", "wavenet_condition_dsp.nam", [](json& m) { layer(m, 0)["condition_size"] = 1; },
     "config.layers[0].condition_size: must be 3 (the condition model's outputs), got 1"},
    {"SubmodelMissingArchitecture", "slimmable_container.nam",
     [](json& m) { m["config"]["submodels"][1]["model"].erase("architecture"); },
     "config.submodels[1].model.architecture: missing"},
    {"SubmodelWeightCount", "slimmable_container.nam",
     [](json& m) { m["config"]["submodels"][0]["model"]["weights"].push_back(1); },
     "config.submodels[0].model.weights: the config needs 70 weights but the file has 71"},
    {"SubmodelsNotAscending", "slimmable_container.nam", [](json& m) { m["config"]["submodels"][1]["max_value"] = 0.2; },
     "config.submodels[1].max_value: must be larger than the previous submodel's (0.33)"},
    {"LastSubmodelBelowOne", "A2.nam", [](json& m) { m["config"]["submodels"][1]["max_value"] = 0.9; },
     "config.submodels[1].max_value: of the last submodel must be at least 1"},
    {"NoSubmodels", "A2.nam", [](json& m) { m["config"]["submodels"] = json::array(); },
     "config.submodels: must be a non-empty array"},
    {"SubmodelRate", "slimmable_container.nam", [](json& m) { m["config"]["submodels"][2]["model"]["sample_rate"] = 96000; },
     "config.submodels[2].model.sample_rate: the submodel's rate (96000) differs from the container's (48000)"},
};

class BadModelFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadModelFile, IsRefusedWithAClearMessage)
{
    const BadFile& c = GetParam();
    json model = std::string(c.base) == "convnet" ? makeConvNet(false) : readJson(modelPath(c.base));
    ASSERT_NO_THROW(nam::get_dsp(writeScratch(std::string("good_") + c.name + ".nam", model))) << "base file is bad";
    c.mutate(model);
    const auto path = writeScratch(std::string(c.name) + ".nam", model);
    try {
        nam::get_dsp(path);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(MutatedExamples, BadModelFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return std::string(p.param.name); });

// Files that are not model JSON at all.
struct BadText {
    const char* name;
    const char* text;
    const char* message;
};

const BadText kBadTexts[] = {
    {"Empty", "", "is empty"},
    {"Whitespace", " \n\t", "is empty"},
    {"Truncated", "{\"version\": \"0.5.4\", \"weights\": [1, 2", "): unterminated array"},
    {"RootArray", "[1, 2, 3]", "a model must be a JSON object, not an array"},
    {"TrailingText", "{} x", "is not valid JSON"},
    {"DuplicateKey", "{\"version\": \"0.5.4\", \"version\": \"0.5.4\"}", "duplicate key \"version\""},
    {"BadEscape", "{\"a\\q\": 1}", "invalid escape"},
    {"InvalidUtf8", "{\"\xff\": 1}", "invalid UTF-8"},
    {"LeadingZero", "{\"a\": 01}", "is not valid JSON"},
    {"NaNLiteral", "{\"a\": NaN}", "unexpected character 'N'"},
    {"NumberOverflow", "{\"a\": 1e999}", "number out of range"},
    {"DeepNesting", nullptr, "nested too deeply"},
};

class BadModelText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadModelText, IsRefusedWithAClearMessage)
{
    const BadText& c = GetParam();
    const std::string text = c.text != nullptr ? c.text : std::string(100000, '[');
    const auto path = writeScratch(std::string(c.name) + ".nam", text);
    try {
        nam::get_dsp(path);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BadModelText, ::testing::ValuesIn(kBadTexts),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BadModelPath, MissingFileAndFolderAreRefused)
{
    const auto missing = scratchDir() / "no-such-model.nam";
    EXPECT_THROW(
        {
            try {
                nam::get_dsp(missing);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), missing.string() + ": file does not exist");
                throw;
            }
        },
        std::runtime_error);
    try {
        nam::get_dsp(scratchDir());
        FAIL() << "a folder was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos);
    }
}

} // namespace
