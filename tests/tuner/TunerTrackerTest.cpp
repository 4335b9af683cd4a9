// The tuner's tracking of detector results: note names and frequencies, the median, the note hysteresis, the hold
// through gaps, results outside the detector's range, and the eased needle and glow.
#include "dialogs/TunerNotes.h"
#include "dialogs/TunerTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::tuner
{
namespace
{
// Fed as a frequency, zero makes Feeder clear hasPitch, because it sets that flag only for values
// above zero.
constexpr float unvoiced = 0.0f;

// Feeds results as the detector publishes them: each one with the next update counter.
struct Feeder
{
    TunerTracker tracker;
    // The tracker's cleared counter is 0 too, and feed increments before use, so the first result
    // carries 1 and counts as new.
    int sequence = 0;

    void feed(float hz, float confidence = 0.95f)
    {
        PitchDetector::Result r;
        r.hasPitch = hz > 0.0f;
        r.frequencyHz = hz;
        r.confidence = confidence;
        r.sequence = ++sequence;
        // ASSERT returns only from feed, which is why feed must return void; after a failure here
        // the calling test still runs on.
        ASSERT_TRUE(tracker.take(r));
    }
};

// A frequency the given number of cents from a note.
float detuned(int midiNote, float cents) { return noteFrequency(midiNote) * std::exp2(cents / 1200.0f); }

// Covers the pure note arithmetic the tracker and the dialog build on, apart from any tracking
// state.
TEST(TunerNotes, NamesOctavesAndFrequencies)
{
    struct Row
    {
        int note;
        const char* name;
        int octave;
        const char* hz; // as the dialog prints it
    };
    // Note 69 is the 440 Hz reference and twelve notes double the frequency: note 40 gives 440 *
    // 2^(-29 / 12) = 82.41. Octaves change at C, so 59 is B3 and 60 is C4, or 60 / 12 - 1 = 4.
    const Row rows[] = {
        { 40, "E", 2, "82.41" },  { 45, "A", 2, "110.00" }, { 50, "D", 3, "146.83" }, { 55, "G", 3, "196.00" },
        { 59, "B", 3, "246.94" }, { 64, "E", 4, "329.63" }, { 69, "A", 4, "440.00" }, { 60, "C", 4, "261.63" },
        { 61, "C#", 4, "277.18" }, { 71, "B", 4, "493.88" }, { 0, "C", -1, "8.18" },  { 11, "B", -1, "15.43" },
        { -1, "B", -1, "7.72" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(noteName(row.note), juce::String(row.name));
        EXPECT_EQ(noteOctave(row.note), row.octave);
        EXPECT_EQ(juce::String(noteFrequency(row.note), 2), juce::String(row.hz));
    }
    // Written out from the lowest string to the highest, which also fixes the order of
    // openStrings.
    const int stringNotes[] = { 40, 45, 50, 55, 59, 64 };
    for (std::size_t i = 0; i < openStrings.size(); ++i)
    {
        EXPECT_EQ(openStrings[i].midiNote, stringNotes[i]);
        // The label is the bare note name without an octave, so both E strings carry the same one.
        EXPECT_EQ(juce::String(openStrings[i].label), noteName(stringNotes[i]));
    }
}

TEST(TunerTracker, FirstVoicedResultShowsItsNoteAtOnce)
{
    Feeder f;
    // With no note shown yet there is nothing to protect, so the three-in-a-row rule for changing
    // notes does not delay the first one.
    f.feed(detuned(45, -12.0f), 0.91f);
    const auto& r = f.tracker.reading;
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.held);
    EXPECT_FALSE(r.inTune);
    EXPECT_EQ(r.midiNote, 45);
    EXPECT_EQ(r.noteName, juce::String("A"));
    EXPECT_EQ(r.octave, 2);
    EXPECT_NEAR(r.cents, -12.0f, 0.01f);
    EXPECT_NEAR(r.targetHz, 110.0f, 1e-3f);
    EXPECT_NEAR(r.detectedHz, detuned(45, -12.0f), 1e-3f);
    EXPECT_FLOAT_EQ(r.confidence, 0.91f);
    // One voiced result has to fill all three records: reading, display and lastValid.
    EXPECT_EQ(f.tracker.display.midiNote, 45);
    EXPECT_EQ(f.tracker.lastValid.midiNote, 45);
}

TEST(TunerTracker, InTuneUpToFiveCents)
{
    // The limit is bracketed at 4.9 and 5.3, not hit exactly: the cents go through a frequency and
    // back in float, and rounding could tip an exact 5 either way.
    const std::pair<float, bool> rows[] = { { 0.0f, true },   { 4.9f, true },  { -4.9f, true },
                                            { 5.3f, false },  { -5.3f, false }, { 20.0f, false } };
    for (auto [cents, inTune] : rows)
    {
        SCOPED_TRACE(cents);
        // A new tracker for each row, otherwise the median would mix in the frequencies of the
        // rows before.
        Feeder f;
        f.feed(detuned(57, cents));
        EXPECT_EQ(f.tracker.reading.inTune, inTune);
        EXPECT_NEAR(f.tracker.reading.cents, cents, 0.01f);
    }
}

// The median is element n / 2 of the sorted history, with no averaging: for two values that is
// index 1, the larger, and for four it is index 2. The history holds at most five results.
TEST(TunerTracker, WithTwoValuesTheMedianIsTheLargerOne)
{
    Feeder f;
    f.feed(110.0f);
    f.feed(112.0f);
    EXPECT_NEAR(f.tracker.reading.detectedHz, 112.0f, 1e-3f);
    f.feed(111.0f); // three values: the middle one
    EXPECT_NEAR(f.tracker.reading.detectedHz, 111.0f, 1e-3f);
    f.feed(113.0f); // four: the upper middle
    EXPECT_NEAR(f.tracker.reading.detectedHz, 112.0f, 1e-3f);
    f.feed(100.0f); // five: 100 110 111 112 113
    EXPECT_NEAR(f.tracker.reading.detectedHz, 111.0f, 1e-3f);
    f.feed(100.0f);
    f.feed(100.0f); // the two oldest (110, 112) have left the ring: 100 100 100 111 113
    EXPECT_NEAR(f.tracker.reading.detectedHz, 100.0f, 1e-3f);
}

// Each row is a run of results and the note shown after each of them.
TEST(TunerTracker, HysteresisKeepsTheNoteAgainstStrayResults)
{
    const float a2 = 110.0f;
    const float aSharp2 = noteFrequency(46);
    const float c3 = noteFrequency(48);
    struct Row
    {
        const char* what;
        std::vector<float> hz;
        std::vector<int> shown;
    };
    // The count works on the note of the median, not of the raw result. In the first row the
    // median of 110 and A#2 is already A#2, so results two to four make three in a row. In the
    // second, C3 never becomes the median. In the last, the third result still has A#2 as its
    // median, so C3 starts counting at the fourth and wins at the sixth.
    const Row rows[] = {
        { "the third result in a row of another note switches", { a2, aSharp2, aSharp2, aSharp2 },
          { 45, 45, 45, 46 } },
        { "one stray result leaves the note", { a2, a2, a2, c3, a2, a2 }, { 45, 45, 45, 45, 45, 45 } },
        // Without the restart the fifth result would already switch.
        { "a result back at the shown note restarts the count", { a2, aSharp2, a2, aSharp2, aSharp2, aSharp2 },
          { 45, 45, 45, 45, 45, 46 } },
        { "a different other note restarts the count", { a2, aSharp2, c3, c3, c3, c3 }, { 45, 45, 45, 45, 45, 48 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // History, candidate and count must start empty for each row, or the expected switching
        // points would shift.
        Feeder f;
        ASSERT_EQ(row.hz.size(), row.shown.size());
        for (std::size_t i = 0; i < row.hz.size(); ++i)
        {
            f.feed(row.hz[i]);
            EXPECT_EQ(f.tracker.reading.midiNote, row.shown[i]) << "after result " << i;
        }
    }
}

TEST(TunerTracker, HeldNoteCentsPassFiftyUntilTheDistanceIsMet)
{
    Feeder f;
    // Shows A2, the note that the sharper results below try to replace.
    f.feed(110.0f);
    // 54 cents sharp rounds to A#2 but is within the switching distance: A2 stays, reading +54.
    for (int i = 0; i < 6; ++i)
        f.feed(detuned(45, 54.0f));
    EXPECT_EQ(f.tracker.reading.midiNote, 45);
    EXPECT_NEAR(f.tracker.reading.cents, 54.0f, 0.05f);
    // The candidate is recorded although the note stays. Six results are more than the three a
    // switch needs, so it is the distance alone that holds A2.
    EXPECT_EQ(f.tracker.candidateNote, 46);
    for (int i = 0; i < 30; ++i)
        f.tracker.ease();
    // The target is 54 / 50 = 1.08, which is limited to 1; thirty steps leave no visible
    // remainder.
    EXPECT_NEAR(f.tracker.needle, 1.0f, 1e-3f) << "the needle stops at the end of the scale";
    EXPECT_LE(f.tracker.needle, 1.0f);

    // Later in the same row the distance is met: the note changes on that result.
    f.feed(detuned(45, 60.0f));
    EXPECT_EQ(f.tracker.reading.midiNote, 45) << "the median is still the 54-cent value";
    // The history holds five values. After two 60s it is still 54 54 54 60 60, median 54; the
    // third makes it 54 54 60 60 60. A#2 has long had its three repeats, so the note changes on
    // that very result.
    f.feed(detuned(45, 60.0f));
    f.feed(detuned(45, 60.0f));
    EXPECT_EQ(f.tracker.reading.midiNote, 46);
    // 60 cents above A2 is 100 - 60 = 40 below A#2: same pitch, measured from the new note.
    EXPECT_NEAR(f.tracker.reading.cents, -40.0f, 0.05f);
}

TEST(TunerTracker, ElevenSilentResultsHoldTheNoteAndTheTwelfthClearsIt)
{
    Feeder f;
    f.feed(detuned(52, 3.0f));
    // Exactly the allowed number of silent results, so the last pass checks the final one that
    // still holds.
    for (int i = 0; i < TunerTracker::heldResults; ++i)
    {
        f.feed(unvoiced);
        ASSERT_TRUE(f.tracker.reading.valid) << "silent result " << i + 1;
        ASSERT_TRUE(f.tracker.reading.held);
        EXPECT_EQ(f.tracker.reading.midiNote, 52);
        EXPECT_NEAR(f.tracker.reading.cents, 3.0f, 0.01f) << "the rest of the reading stays";
        f.tracker.ease();
    }
    for (int i = 0; i < 40; ++i)
        f.tracker.ease();
    // While held, the glow settles at a level of its own instead of fading out.
    EXPECT_NEAR(f.tracker.glow, TunerTracker::heldGlow, 1e-3f);

    // A voiced result while held shows the note again.
    f.feed(detuned(52, 2.0f));
    EXPECT_TRUE(f.tracker.reading.valid);
    EXPECT_FALSE(f.tracker.reading.held);
    // The voiced result must reset this, or the second run of silence below would clear the note
    // too early.
    EXPECT_EQ(f.tracker.silentResults, 0);

    for (int i = 0; i < TunerTracker::heldResults; ++i)
        f.feed(unvoiced);
    EXPECT_TRUE(f.tracker.reading.valid);
    // One silent result beyond the limit is what clears the reading.
    f.feed(unvoiced);
    EXPECT_FALSE(f.tracker.reading.valid);
    EXPECT_FALSE(f.tracker.display.valid);
    EXPECT_EQ(f.tracker.shownNote, -1);
    // An emptied history matters for the next note: old values left in it would pull its first
    // median back.
    EXPECT_EQ(f.tracker.filled, 0);
    EXPECT_EQ(f.tracker.lastValid.midiNote, 52) << "the last note stays drawn while the glow fades";

    // After the reset the history is gone: a new note shows at once.
    f.feed(noteFrequency(60));
    EXPECT_EQ(f.tracker.reading.midiNote, 60);
    EXPECT_NEAR(f.tracker.reading.detectedHz, noteFrequency(60), 1e-3f);
}

// Unlike Feeder it takes the counter from the caller and always sets hasPitch, so tests can repeat
// or skip counters and claim a pitch at frequencies Feeder would report as silence.
PitchDetector::Result voiced(float hz, int sequence)
{
    PitchDetector::Result r;
    r.hasPitch = true;
    r.frequencyHz = hz;
    r.sequence = sequence;
    return r;
}

TEST(TunerTracker, OnlyAChangedCounterIsANewResult)
{
    TunerTracker tracker;
    // Results 1 to 6 came and went between two ticks.
    ASSERT_TRUE(tracker.take(voiced(110.0f, 7)));
    // A jump from 0 to 7 adds one value to the history, not seven: skipped results are lost, not
    // made up for.
    EXPECT_EQ(tracker.filled, 1);
    EXPECT_FALSE(tracker.take(voiced(110.0f, 7)));
    EXPECT_EQ(tracker.filled, 1) << "the same result is not counted twice";
    // The same frequency under a new counter does count; newness is decided by the counter alone.
    EXPECT_TRUE(tracker.take(voiced(110.0f, 8)));
    EXPECT_EQ(tracker.filled, 2);
}

TEST(TunerTracker, PitchOutsideTheDetectorRangeCountsAsNone)
{
    // hasPitch is set in each row, so only the range check can reject a value. The ends 60 and
    // 1500 are included. NaN fails every comparison, so a check written as "reject if below or
    // above" would let it through.
    const std::pair<float, bool> rows[] = { { 59.9f, false },         { 1500.5f, false }, { 2000.0f, false },
                                            { -110.0f, false },       { INFINITY, false }, { std::nanf(""), false },
                                            { 60.0f, true },          { 1500.0f, true } };
    for (auto [hz, shown] : rows)
    {
        SCOPED_TRACE(hz);
        TunerTracker tracker;
        tracker.take(voiced(hz, 1));
        EXPECT_EQ(tracker.reading.valid, shown);
        EXPECT_EQ(tracker.filled, shown ? 1 : 0) << "only a pitch in range enters the median";
    }
}

TEST(TunerTracker, NeedleAndGlowEaseTowardsTheReading)
{
    Feeder f;
    f.feed(detuned(45, 25.0f));
    f.tracker.ease();
    // 25 cents is half of the 50-cent scale, so the target is 0.5. Each step covers 0.42 of what
    // remains: 0.21 first, then 0.21 + 0.29 * 0.42 = 0.3318. The glow moves by 0.3 of the rest:
    // 0.3, then 0.51.
    EXPECT_NEAR(f.tracker.needle, 0.5f * 0.42f, 1e-4f);
    EXPECT_NEAR(f.tracker.glow, 0.3f, 1e-5f);
    f.tracker.ease();
    EXPECT_NEAR(f.tracker.needle, 0.21f + (0.5f - 0.21f) * 0.42f, 1e-4f);
    EXPECT_NEAR(f.tracker.glow, 0.3f + 0.7f * 0.3f, 1e-5f);

    // Twelve silent results clear the reading, so needle and glow now head for zero, and they do
    // so in steps, not at once.
    for (int i = 0; i < 12; ++i)
        f.feed(unvoiced);
    for (int i = 0; i < 40; ++i)
        f.tracker.ease();
    EXPECT_NEAR(f.tracker.needle, 0.0f, 1e-4f);
    EXPECT_LT(f.tracker.glow, 0.02f);
}

TEST(TunerTracker, ClearReturnsToTheStateOfConstruction)
{
    Feeder f;
    // Leaves as much state as possible behind: the medians 110, 116 and 116 show A2 with A#2 as
    // candidate, one repeat short of switching.
    for (float hz : { 110.0f, 116.0f, 117.0f })
        f.feed(hz);
    // Moves needle and glow away from zero, so that the last two checks have something to detect.
    for (int i = 0; i < 5; ++i)
        f.tracker.ease();
    f.tracker.clear();
    const TunerTracker fresh;
    const auto& t = f.tracker;
    EXPECT_EQ(t.filled, fresh.filled);
    EXPECT_EQ(t.writeIndex, fresh.writeIndex);
    EXPECT_EQ(t.shownNote, -1);
    EXPECT_EQ(t.candidateNote, -1);
    EXPECT_EQ(t.candidateRepeats, 0);
    EXPECT_EQ(t.silentResults, 0);
    // Back at 0, the next result with any other counter is taken as new.
    EXPECT_EQ(t.lastSequence, 0);
    for (const auto* r : { &t.reading, &t.display, &t.lastValid })
    {
        EXPECT_FALSE(r->valid);
        EXPECT_EQ(r->midiNote, -1);
        EXPECT_TRUE(r->noteName.isEmpty());
        EXPECT_EQ(r->detectedHz, 0.0f);
    }
    EXPECT_EQ(t.needle, 0.0f);
    EXPECT_EQ(t.glow, 0.0f);
}
} // namespace
} // namespace veltrane::tuner
