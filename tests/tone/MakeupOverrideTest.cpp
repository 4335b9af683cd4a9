// VELTRANE_MAKEUP_DB as the engine hears it. The variable is read once per process, so CTest runs this binary
// once per case with a different environment; VELTRANE_EXPECT_MAKEUP_DB holds the expected makeup of models 0..6.

#include "ToneTestSupport.h"

#include "engine/ToneEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace veltrane
{
namespace
{
using namespace tonetest;

std::vector<double> expectedMakeup()
{
    std::vector<double> values;
    std::stringstream list(std::getenv("VELTRANE_EXPECT_MAKEUP_DB") != nullptr ? std::getenv("VELTRANE_EXPECT_MAKEUP_DB")
                                                                               : "");
    for (std::string item; std::getline(list, item, ',');)
        values.push_back(std::stod(item));
    return values;
}

double heardMakeupDb(std::uint8_t ampModel)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 480);
    constexpr float amplitude = 0.001f;
    auto left = sine(1000.0, amplitude, 9600), right = left;
    AmpSettings amp;
    amp.ampModel = ampModel;
    for (int start = 0; start < 9600; start += 480)
    {
        engine->setAmpSettings(amp);
        engine->setEffectSettings({});
        engine->process(left.data() + start, right.data() + start, 480);
    }
    return toDb(amplitudeAt(left, 1000.0, 2400) / amplitude);
}

TEST(MakeupOverride, CaseEnvironmentIsInPlace)
{
    // Guards the "set but empty" case, which a test runner could silently turn into "unset".
    const char* state = std::getenv("VELTRANE_EXPECT_MAKEUP_VARIABLE");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::getenv("VELTRANE_MAKEUP_DB") != nullptr, std::string(state) == "set");
}

TEST(MakeupOverride, EveryModelHearsTheExpectedMakeup)
{
    removeBuiltInModels(); // empty slots: the level heard is the makeup gain alone
    const auto expected = expectedMakeup();
    ASSERT_EQ(expected.size(), 7u) << "VELTRANE_EXPECT_MAKEUP_DB must list models 0 to 6";
    for (std::uint8_t model = 0; model < 7; ++model)
        EXPECT_NEAR(heardMakeupDb(model), expected[model], 0.02) << "model " << int(model);

    // Read once: a later change of the variable is not heard by this process.
    setenv("VELTRANE_MAKEUP_DB", "-30", 1);
    EXPECT_NEAR(heardMakeupDb(0), expected[0], 0.02);
}
} // namespace
} // namespace veltrane
