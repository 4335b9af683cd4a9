/*
 * Checks the text shown for meter values at two levels. A table of cases runs each formatter on
 * its own around its floor, its rounding and values that are not finite. The footer tests then
 * pass whole snapshots through liveStatsRows, so they also cover which field each column reads,
 * which formatter it uses and the order of the columns.
 */
#include "editor/LiveStatsRows.h"
#include "editor/MeterText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace veltrane;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct TextCase
{
    // A plain function pointer lets one table mix all the formatters, as they share this
    // signature.
    juce::String (*format)(float);
    float value;
    const char* expected;
};

class MeterTextCases : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(MeterTextCases, ReadsAsTheDisplayShowsIt)
{
    const auto& c = GetParam();
    // Both sides become std::string, so the comparison is by content and a failure prints readable
    // text.
    EXPECT_EQ(c.format(c.value).toStdString(), std::string(c.expected)) << "value " << c.value;
}

// Each TextCase becomes a separate test. Values are paired across a limit, such as -120 and
// -120.01 for the floor. The formatters differ on broken input: formatLevel gives "-inf" without a
// unit even for positive infinity, formatPeakReadout keeps the unit, and formatDecibels and
// formatHertz fall back to a number.
INSTANTIATE_TEST_SUITE_P(
    Formatters, MeterTextCases,
    ::testing::Values(
        // Levels: the floor of -120 dB still reads as a number, anything below (or not a number) as "-inf".
        TextCase { formatLevel, -120.0f, "-120.0 dB" }, TextCase { formatLevel, -120.01f, "-inf" },
        TextCase { formatLevel, -140.0f, "-inf" }, TextCase { formatLevel, -12.34f, "-12.3 dB" },
        TextCase { formatLevel, 0.0f, "0.0 dB" }, TextCase { formatLevel, nan, "-inf" },
        TextCase { formatLevel, inf, "-inf" }, TextCase { formatLevel, -inf, "-inf" },
        TextCase { formatLoudness, -120.0f, "-120.0 Lu" }, TextCase { formatLoudness, -120.01f, "-inf" },
        TextCase { formatLoudness, -23.0f, "-23.0 Lu" }, TextCase { formatLoudness, nan, "-inf" },
        // Plain decibels have no floor of their own; a broken value reads as the display floor.
        TextCase { formatDecibels, -150.0f, "-150.0 dB" }, TextCase { formatDecibels, 3.01f, "3.0 dB" },
        TextCase { formatDecibels, -120.0f, "-120.0 dB" }, TextCase { formatDecibels, nan, "-120.0 dB" },
        TextCase { formatDecibels, -inf, "-120.0 dB" },
        // Halves go away from zero (a round-half-even helper would give 1234 and 2).
        TextCase { formatHertz, 1234.5f, "1235 Hz" }, TextCase { formatHertz, 1234.49f, "1234 Hz" },
        TextCase { formatHertz, 2.5f, "3 Hz" }, TextCase { formatHertz, -2.5f, "-3 Hz" },
        TextCase { formatHertz, 0.0f, "0 Hz" }, TextCase { formatHertz, nan, "0 Hz" },
        TextCase { formatHertz, inf, "0 Hz" },
        TextCase { formatPeakReadout, -120.0f, "-120.0 dB" }, TextCase { formatPeakReadout, -120.5f, "-inf dB" },
        TextCase { formatPeakReadout, -6.0f, "-6.0 dB" }, TextCase { formatPeakReadout, nan, "-inf dB" },
        TextCase { formatPeakReadout, inf, "-inf dB" }));

// Collects the texts in table order, so a position in the result is the footer column's index.
std::vector<std::string> footerTexts(const MeterValues::Snapshot& stats)
{
    std::vector<std::string> texts;
    for (const auto& row : liveStatsRows)
        texts.push_back(row.text(stats).toStdString());
    return texts;
}

TEST(LiveStatsRows, InitialValuesShowTheFooterBeforeTheFirstTick)
{
    // The empty braces make a snapshot from its default member values, which must already read as
    // numbers and not as "-inf".
    EXPECT_EQ(footerTexts({}), (std::vector<std::string> { "-120.0 dB", "-120.0 dB", "-120.0 dB", "-120.0 Lu",
                                                            "0.0 dB", "0 Hz", "-120.0 dB" }));
}

TEST(LiveStatsRows, SilenceDropsLevelsToInfWhileLoudnessStaysAtItsFloor)
{
    MeterValues::Snapshot silence;
    // -140 lies below the -120 floor, so these fields read "-inf". Two fields produce three such
    // texts, because INPUT and PEAK both read peakLeftDb.
    silence.peakLeftDb = -140.0f;
    silence.rmsLeftDb = -140.0f;
    // Loudness sits exactly on the floor, which still counts as a number. The fields left unset
    // keep their initial values.
    silence.loudnessLufs = -120.0f;
    EXPECT_EQ(footerTexts(silence),
              (std::vector<std::string> { "-inf", "-inf", "-inf", "-120.0 Lu", "0.0 dB", "0 Hz", "-120.0 dB" }));
}

TEST(LiveStatsRows, EachColumnReadsItsOwnValueAndInputRepeatsThePeak)
{
    // All six values differ, so a column reading the wrong field changes the text. Several also
    // exercise rounding: -9.26 becomes -9.3, 7.74 becomes 7.7 and 1234.5 becomes 1235.
    MeterValues::Snapshot stats;
    stats.peakLeftDb = -1.5f;
    stats.rmsLeftDb = -9.26f;
    stats.crestDb = 7.74f;
    stats.loudnessLufs = -14.5f;
    stats.spectralCentroidHz = 1234.5f;
    stats.secondHarmonicDb = -31.26f;
    EXPECT_EQ(footerTexts(stats), (std::vector<std::string> { "-1.5 dB", "-9.3 dB", "-1.5 dB", "-14.5 Lu", "7.7 dB",
                                                               "1235 Hz", "-31.3 dB" }));
    std::vector<std::string> labels;
    for (const auto& row : liveStatsRows)
        labels.emplace_back(row.label);
    // Fixes the label order as well, since the texts above are matched to their columns by
    // position alone.
    EXPECT_EQ(labels, (std::vector<std::string> { "INPUT", "RMS", "PEAK", "LUFS", "CREST", "SPECTRAL CENTROID",
                                                   "HARMONIC CONTENT" }));
}
} // namespace
