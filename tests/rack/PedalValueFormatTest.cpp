#include "editor/PedalValueFormat.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
struct FormatCase
{
    juce::String (*format)(double);
    double value;
    const char* expected;
};

class PedalValueFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(PedalValueFormat, GivesTheKnobText)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.format(c.value), juce::String(c.expected)) << "value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PedalValueFormat,
    ::testing::Values(
        // Two decimals, always written out.
        FormatCase { formatKnobValue, 0.45, "0.45" }, FormatCase { formatKnobValue, 1.0, "1.00" },
        FormatCase { formatKnobValue, 0.0, "0.00" }, FormatCase { formatKnobValue, 0.999, "1.00" },
        // The branch is picked on the value before rounding, so 9.999 stays in the two-decimal branch.
        FormatCase { formatRateHz, 4.0, "4.00 Hz" }, FormatCase { formatRateHz, 0.05, "0.05 Hz" },
        FormatCase { formatRateHz, 9.999, "10.00 Hz" }, FormatCase { formatRateHz, 10.0, "10.0 Hz" },
        FormatCase { formatRateHz, 12.5, "12.5 Hz" }, FormatCase { formatRateHz, 99.96, "100.0 Hz" },
        FormatCase { formatRateHz, 100.0, "100 Hz" }, FormatCase { formatRateHz, 100.5, "101 Hz" },
        FormatCase { formatRateHz, 101.5, "102 Hz" },
        // MID includes both edges.
        FormatCase { formatRotarySpeed, 0.0, "SLOW" }, FormatCase { formatRotarySpeed, 0.3299, "SLOW" },
        FormatCase { formatRotarySpeed, 0.33, "MID" }, FormatCase { formatRotarySpeed, 0.66, "MID" },
        FormatCase { formatRotarySpeed, 0.6601, "FAST" }, FormatCase { formatRotarySpeed, 1.0, "FAST" },
        FormatCase { formatSeconds, 2.0, "2.00 s" }, FormatCase { formatSeconds, 9.999, "10.00 s" },
        FormatCase { formatSeconds, 12.5, "12.5 s" }, FormatCase { formatSeconds, 15.0, "15.0 s" },
        // Halves go away from zero (banker's rounding would give 40 and 42).
        FormatCase { formatMilliseconds, 40.0, "40 ms" }, FormatCase { formatMilliseconds, 40.5, "41 ms" },
        FormatCase { formatMilliseconds, 41.5, "42 ms" }, FormatCase { formatMilliseconds, 40.49, "40 ms" },
        FormatCase { formatMilliseconds, 2000.0, "2000 ms" }));
} // namespace
} // namespace veltrane
