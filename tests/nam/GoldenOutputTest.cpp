// Output against the reference library's, for every example model. The reference files are that library's output
// on the 2-s test signal after Reset(48000, 64), in blocks of 64 (see nam-models/reference/README.txt, which also
// gives these tolerances).

#include "NamTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace nam_test;

struct GoldenCase {
    const char* model;
    double maxAbs;      // largest allowed |difference|
    double relativeRms; // largest allowed RMS(difference) / RMS(reference)
    bool relativeMax;   // maxAbs is relative to the reference RMS (synthetic models with very loud output)
};

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, MatchesReferenceLibrary)
{
    const GoldenCase& c = GetParam();
    const std::string name = c.model;
    const std::vector<double> expected = readF64(referencePath(name + ".out.f64"));
    ASSERT_EQ(expected.size(), referenceInput().size());
    ASSERT_GT(expected.size(), 48000u);

    const std::vector<double> actual = renderFile(name + ".nam", {64}, 64);
    const Difference d = compare(expected, actual);
    ASSERT_GT(d.refRms, 1e-3) << "reference output is silent";
    const double maxAllowed = c.relativeMax ? c.maxAbs * d.refRms : c.maxAbs;
    EXPECT_LE(d.maxAbs, maxAllowed) << "first difference at sample " << d.firstDifferent;
    EXPECT_LE(d.rms / d.refRms, c.relativeRms);
}

const GoldenCase kGoldenCases[] = {
    {"wavenet", 1e-7, 1e-6, false},
    {"lstm", 1e-7, 5e-6, false},
    {"wavenet_a1_standard", 5e-5, 5e-6, false},
    {"wavenet_condition_dsp", 5e-5, 5e-6, true},
    {"wavenet_a2_max", 5e-5, 5e-6, true},
    {"slimmable_wavenet", 5e-5, 5e-6, true},
    {"slimmable_container", 5e-5, 5e-6, false},
    {"A2", 5e-5, 5e-6, false},
};

INSTANTIATE_TEST_SUITE_P(ExampleModels, GoldenOutput, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& p) { return std::string(p.param.model); });

// The trainer's identity models: output equals the input rounded to float.
class IdentityModel : public ::testing::TestWithParam<const char*> {};

TEST_P(IdentityModel, OutputEqualsInput)
{
    const std::vector<double>& in = referenceInput();
    const std::vector<double> out = renderFile(std::string("trainer-identity/") + GetParam(), {64});
    std::vector<double> rounded(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        rounded[i] = static_cast<double>(static_cast<float>(in[i]));
    const Difference d = compare(rounded, out);
    ASSERT_GT(d.refRms, 0.1);
    EXPECT_LE(d.maxAbs, 1e-7) << "first difference at sample " << d.firstDifferent;
}

INSTANTIATE_TEST_SUITE_P(TrainerModels, IdentityModel,
                         ::testing::Values("linear_1.nam", "linear_10.nam", "wavenet_minimal.nam",
                                           "wavenet_standard.nam"),
                         [](const auto& p) {
                             std::string n = p.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
