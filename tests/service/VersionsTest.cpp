// Version texts: what parses, and how two versions compare.
#include "service/api/Versions.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
TEST(Versions, ComparisonTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "1.5", "1.5.0", 0 },
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "01.5.3", "1.5.3", 0 },
        { " 1.6 ", "1.5.3", 1 },
        { "1.5.3", "1.5.4", -1 },
        { "2", "1.99.99", 1 },
        { "1.6-beta", "1.5.3", 0 },
        { "v1.6", "1.5.3", 0 },
        { "1..6", "1.5.3", 0 },
        { "1.6.", "1.5.3", 0 },
        { "", "1.5.3", 0 },
        { "1.5.3", "", 0 },
        { "1.+6", "1.5.3", 0 },
        // Too large for 64 bits: no version, so never newer (it would otherwise wrap).
        { "1.99999999999999999999", "1.5.3", 0 },
        { "9223372036854775807", "9223372036854775806", 1 },
        { "9223372036854775808", "1", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(Versions, ParseFillsTheNumbersOnlyForAVersion)
{
    std::vector<juce::int64> numbers { 7 };
    EXPECT_TRUE(parseVersion(" 1.05.30 ", numbers));
    EXPECT_EQ(numbers, (std::vector<juce::int64> { 1, 5, 30 }));
    EXPECT_FALSE(parseVersion("1.x", numbers));
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(runningVersion(), "1.5.3");
}
} // namespace
} // namespace veltrane
