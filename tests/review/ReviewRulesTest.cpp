/*
 * Checks the rules behind the take review screen as plain functions, with no window open: clock
 * text, stored mix levels, summary lines, trim handles and upload chips. Many cases sit at the
 * limits, where values are clamped, ignored or replaced by a default. In the trim tests a point of
 * 0 means unset, and a drag keeps the two points at least 0.25 s apart where the take is long
 * enough.
 */
#include "recording/ui/ClockFormat.h"
#include "recording/ui/ReviewMix.h"
#include "recording/ui/ReviewSummary.h"
#include "recording/ui/ReviewTrim.h"
#include "recording/ui/ReviewUploads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane::recording::ui
{
namespace
{
// Two spaces, a middle dot, two spaces; the dot is given as UTF-8 bytes and therefore goes through
// fromUTF8.
const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");

TEST(ReviewClock, FormatsMinutesSecondsAndTruncatedTenths)
{
    // 5999.99 would become 100:00.0 if tenths were rounded; cut off, it stays 99:59.9. Minutes run
    // past 99 without hours, and negative or NaN input reads as zero.
    const std::pair<double, const char*> cases[] = { { 0.0, "00:00.0" },    { 75.46, "01:15.4" },
                                                     { 5999.99, "99:59.9" }, { 6000.0, "100:00.0" },
                                                     { -3.0, "00:00.0" },    { 83.5, "01:23.5" },
                                                     { std::nan(""), "00:00.0" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatClock(seconds), text) << seconds;
}

TEST(ReviewMix, SanitisesStoredLevels)
{
    // Levels are held to 12 dB either way, so 20 becomes 12, and so does 1000. Values further out,
    // like 5000 or -1001, give 0 instead, as do NaN and infinity.
    const std::pair<double, double> cases[] = { { 3.5, 3.5 },   { 20.0, 12.0 },   { -20.0, -12.0 }, { 1000.0, 12.0 },
                                                { 5000.0, 0.0 }, { -1001.0, 0.0 }, { std::nan(""), 0.0 },
                                                { std::numeric_limits<double>::infinity(), 0.0 } };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(sanitiseMixDb(stored), shown) << stored;
}

TakeManifest summaryTake()
{
    TakeManifest take;
    take.folder = juce::File("/tmp/takes/2026-01-02-riff-take01");
    take.slug = "riff";
    return take;
}

TEST(ReviewSummary, MinimalTakeHasBackingVideoAndFolderLines)
{
    // A rate and length of 0 leave out the audio line, and the missing date, grid and preset have
    // no line either.
    const auto lines = takeSummaryLines(summaryTake(), 0.0, 0.0);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "No pool backing track (local file, or silence)");
    EXPECT_EQ(lines[1], juce::String::fromUTF8("No video \xe2\x80\x94 audio only"));
    EXPECT_EQ(lines[2], "/tmp/takes/2026-01-02-riff-take01");
}

TEST(ReviewSummary, FullTakeLinesInOrder)
{
    auto take = summaryTake();
    take.createdAt = "2026-01-02T10:00:00.000+00:00";
    take.backingTrackId = "trk";
    take.grid = TakeManifest::Grid { 92.5, 3, 1, 2.0, false };
    take.video = TakeManifest::VideoMeta {};
    take.video->format = "vertical_9x16";
    take.video->recordedWidth = 1080;
    take.video->recordedHeight = 1920;
    take.video->deviceName = "Cam";
    take.presetId = "abcdef0123456789";
    const auto lines = takeSummaryLines(take, 48000.0, 83.5);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Recorded 2026-01-02T10:00:00.000+00:00");
    EXPECT_EQ(lines[1], "48.0 kHz" + dot + "24-bit" + dot + "01:23.5");
    EXPECT_EQ(lines[2], "Played to a backing track from the pool");
    EXPECT_EQ(lines[3], "92.5 BPM" + dot + "3/4" + dot + "bar 1 at 00:02.0");
    EXPECT_EQ(lines[4], "Video: vertical 9:16" + dot + "1080" + juce::String::fromUTF8(" \xc3\x97 ") + "1920" + dot
                            + "Cam");
    EXPECT_EQ(lines[5], "Preset abcdef01");
}

TEST(ReviewSummary, GridTempoVideoFormatsAndShortPreset)
{
    auto take = summaryTake();
    take.grid = TakeManifest::Grid { 120.0, 4, 1, 3.7, false };
    take.video = TakeManifest::VideoMeta {};
    // A format the summary does not know falls back to full frame; size and camera are left out
    // when unset.
    take.video->format = "something_else";
    take.presetId = "abc";
    const auto lines = takeSummaryLines(take, 44100.0, 30.0);
    EXPECT_EQ(lines[0], "44.1 kHz" + dot + "24-bit" + dot + "00:30.0");
    EXPECT_EQ(lines[2], "120 BPM" + dot + "4/4" + dot + "bar 1 at 00:03.7");
    EXPECT_EQ(lines[3], "Video: full frame");
    EXPECT_EQ(lines[4], "Preset abc");
    take.video->format = "horizontal_16x9";
    // Without the audio line the video moves up from index 3 to 2.
    EXPECT_EQ(takeSummaryLines(take, 0.0, 0.0)[2], "Video: horizontal 16:9");
}

// A 888-pixel timeline over 100 s: 8.72 px per second, bar from x = 8.
TEST(ReviewTrim, HandleHitTest)
{
    constexpr double w = 888.0, len = 100.0;
    // The bar leaves 8 px free on each side: 888 - 16 = 872 px for 100 s, so 10 s lies at 8 + 87.2
    // = 95.2.
    const auto x = [&](double t) { return trim::xForTime(t, len, w); };
    struct Case
    {
        double pointerX, in, out;
        trim::Handle expected;
    };
    // The tie case lies 4.36 px from each handle, well within the 7 px reach, so the rule for ties
    // decides and not the reach.
    const Case cases[] = {
        { x(10.0) + 7.0, 10.0, 0.0, trim::Handle::in },          // at the reach
        { x(10.0) + 7.5, 10.0, 0.0, trim::Handle::none },        // just beyond
        { x(10.0), 0.0, 0.0, trim::Handle::none },               // unset points cannot be grabbed
        { (x(10.0) + x(11.0)) / 2.0, 10.0, 11.0, trim::Handle::out }, // a tie goes to the out handle
        { x(10.0) + 1.0, 10.0, 11.0, trim::Handle::in },         // nearer the in handle
        { x(50.0) - 3.0, 0.0, 50.0, trim::Handle::out },
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim::hitHandle(c.pointerX, c.in, c.out, len, w), c.expected) << c.pointerX;
    EXPECT_DOUBLE_EQ(trim::timeForX(-50.0, len, w), 0.0);
    EXPECT_DOUBLE_EQ(trim::timeForX(5000.0, len, w), len);
    EXPECT_DOUBLE_EQ(trim::timeForX(100.0, 0.0, w), 0.0);
    // A 16 px width is used up by the two margins, leaving a bar of no length; the result must be
    // 0 rather than a division by it.
    EXPECT_DOUBLE_EQ(trim::timeForX(100.0, len, 16.0), 0.0);
}

TEST(ReviewTrim, DragLimits)
{
    struct Case
    {
        bool in;
        double t, other, length, expected;
    };
    // An out point of 0 or past the end counts as the end. In at 19.9 against out 20 gives 20 -
    // 0.25 = 19.75; out against in 29.9 would be 30.15 and stops at the length, 30.
    const Case cases[] = {
        { true, 5.0, 0.0, 30.0, 5.0 },      { true, 29.9, 0.0, 30.0, 29.75 }, // 0.25 s before the end
        { true, 19.9, 20.0, 30.0, 19.75 },  { true, -4.0, 20.0, 30.0, 0.0 },
        { true, 5.0, 40.0, 30.0, 5.0 },     { true, 0.1, 0.0, 0.2, 0.0 }, // too short: no in point
        { false, 10.1, 10.0, 30.0, 10.25 }, { false, 50.0, 10.0, 30.0, 30.0 }, // never past the end
        { false, 15.0, 0.0, 30.0, 15.0 },   { false, 0.0, 29.9, 30.0, 30.0 },
        { false, 5.0, 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto got = c.in ? trim::draggedIn(c.t, c.other, c.length) : trim::draggedOut(c.t, c.other, c.length);
        EXPECT_DOUBLE_EQ(got, c.expected) << (c.in ? "in " : "out ") << c.t << " " << c.other;
    }
}

TEST(ReviewTrim, DefaultInPointFromTheCountIn)
{
    TakeManifest take;
    take.grid = TakeManifest::Grid { 120.0, 4, 1, 3.7, false };
    // The last argument is the in point already set. At 0, the grid start of 3.7 becomes both in
    // point and playback position.
    auto d = trim::defaultIn(take, 30.0, 0.0);
    EXPECT_TRUE(d.inFromCountIn);
    EXPECT_DOUBLE_EQ(d.trimIn, 3.7);
    EXPECT_DOUBLE_EQ(d.position, 3.7);

    take.grid->gridStartSeconds = 29.8; // beyond length - 0.25
    d = trim::defaultIn(take, 30.0, 0.0);
    EXPECT_FALSE(d.inFromCountIn);
    EXPECT_DOUBLE_EQ(d.position, 0.0);

    take.grid->gridStartSeconds = 3.7;
    take.trim = TakeManifest::Trim { 5.0, 9.0 }; // a saved trim wins and opens playback at its start
    d = trim::defaultIn(take, 30.0, 5.0);
    EXPECT_FALSE(d.inFromCountIn);
    EXPECT_DOUBLE_EQ(d.trimIn, 5.0);
    EXPECT_DOUBLE_EQ(d.position, 5.0);
    EXPECT_DOUBLE_EQ(trim::defaultIn(take, 0.0, 5.0).position, 0.0); // nothing loaded
}

TEST(ReviewTrim, SummaryLine)
{
    EXPECT_EQ(trim::summary(3.7, 0.0, true).text,
              juce::String::fromUTF8("Starts at the count-in end (00:03.7) \xe2\x80\x94 drag the handle to 0 to keep "
                                     "the pre-roll"));
    EXPECT_EQ(trim::summary(3.7, 0.0, true).alpha, 0xbf);
    // An out point of 0 reads as the end, and with both points at 0 the line speaks of the whole
    // take.
    EXPECT_EQ(trim::summary(2.0, 0.0, false).text, juce::String::fromUTF8("Uploading 00:02.0 \xe2\x86\x92 end"));
    EXPECT_EQ(trim::summary(2.0, 9.5, false).text,
              juce::String::fromUTF8("Uploading 00:02.0 \xe2\x86\x92 00:09.5"));
    EXPECT_EQ(trim::summary(0.0, 0.0, false).text, "Uploading the whole take");
}

TEST(ReviewUploads, ChipsAcrossTheStrip)
{
    const juce::Rectangle<int> strip(942, 614, 430, 24);
    auto chips = uploadChipBounds(strip, 3);
    ASSERT_EQ(chips.size(), 3u);
    // 430 / 3 would be 143 px, so the width is capped at 96 and the rest of the strip stays empty.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(chips[i], juce::Rectangle<int>(942 + 96 * int(i), 614, 96, 24));
    // 430 / 8 is about 53 px, below the least width of 60. Seven chips use 420 px and the eighth
    // gets the 10 px left, cut off at the strip's edge.
    chips = uploadChipBounds(strip, 8);
    ASSERT_EQ(chips.size(), 8u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(chips[i].getWidth(), 60);
    EXPECT_EQ(chips[7], juce::Rectangle<int>(942 + 420, 614, 10, 24));
    EXPECT_EQ(uploadChipBounds(strip, 0).size(), 0u);
}
} // namespace
} // namespace veltrane::recording::ui
