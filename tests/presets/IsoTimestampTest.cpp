#include "engine/IsoTimestamp.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
TEST(IsoTimestamp, FormatsTheLocalTimeWithItsOffset)
{
    struct Case
    {
        juce::int64 millis;
        int offsetSeconds;
        const char* expected;
    };
    const Case cases[] = {
        { 0, 0, "1970-01-01T00:00:00.000Z" },
        { 1709210096789, 0, "2024-02-29T12:34:56.789Z" },           // leap day
        { 1709210096789, 3600, "2024-02-29T13:34:56.789+01:00" },
        { 1709210096789, -(3 * 3600 + 1800), "2024-02-29T09:04:56.789-03:30" },
        { 1709210096789, -1800, "2024-02-29T12:04:56.789-00:30" },   // sign of a sub-hour offset
        { 1709250000000, 20700, "2024-03-01T05:25:00.000+05:45" },  // the offset crosses midnight
        { 1704067199999, 0, "2023-12-31T23:59:59.999Z" },
        { -1, 0, "1969-12-31T23:59:59.999Z" },                       // before the epoch
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTimestamp(c.millis, c.offsetSeconds), juce::String(c.expected)) << c.expected;
}

TEST(IsoTimestamp, LocalFormUsesTheZoneOfThatMoment)
{
    const juce::int64 millis = 1709210096789;
    const int offset = juce::Time(millis).getUTCOffsetSeconds();
    EXPECT_EQ(formatLocalTimestamp(millis), formatTimestamp(millis, offset));
}
} // namespace
} // namespace veltrane
