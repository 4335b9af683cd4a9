/*
 * Turns a stream of pitch results into a steady note for display. take runs a new result through
 * the median and the note hysteresis, or through the hold when there is no pitch, and then copies
 * `reading` to `display`. ease moves the needle and glow towards `display` and is called
 * separately, so animation goes on between results.
 */
#include "dialogs/TunerTracker.h"

#include "dialogs/TunerNotes.h"
#include "engine/PitchAnalyser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane::tuner
{
namespace
{
float centsBetween(float frequencyHz, float referenceHz) { return 1200.0f * std::log2(frequencyHz / referenceHz); }

bool inDetectorRange(float frequencyHz)
{
    return std::isfinite(frequencyHz) && frequencyHz >= (float) PitchAnalyser::lowestPitchHz
           && frequencyHz <= (float) PitchAnalyser::highestPitchHz;
}
} // namespace

void TunerTracker::clear()
{
    resetTracking();
    lastSequence = 0;
    display = {};
    lastValid = {};
    needle = 0.0f;
    glow = 0.0f;
}

// Forgets the note but leaves the sequence number, lastValid, needle and glow alone, so the same
// result is not taken twice and the old note can fade out.
void TunerTracker::resetTracking()
{
    logFrequencies = {};
    filled = 0;
    writeIndex = 0;
    shownNote = -1;
    candidateNote = -1;
    candidateRepeats = 0;
    silentResults = 0;
    reading = {};
}

bool TunerTracker::take(const PitchDetector::Result& result)
{
    if (result.sequence == lastSequence)
        return false;
    lastSequence = result.sequence;

    if (result.hasPitch && inDetectorRange(result.frequencyHz))
        takeVoiced(result.frequencyHz, result.confidence);
    else
        takeUnvoiced();

    display = reading;
    if (display.valid)
        lastValid = display;
    return true;
}

float TunerTracker::medianFrequency() const
{
    // Insertion sort of at most five values in a local copy.
    std::array<float, historySize> sorted = logFrequencies;
    // Only the first `filled` entries take part. They are the ones in use because writing restarts
    // at index 0 after each reset.
    for (int i = 1; i < filled; ++i)
        for (int j = i; j > 0 && sorted[(std::size_t) j] < sorted[(std::size_t) j - 1]; --j)
            std::swap(sorted[(std::size_t) j], sorted[(std::size_t) j - 1]);
    // For an even count this is the upper of the two middle values.
    return std::exp2(sorted[(std::size_t) (filled / 2)]);
}

void TunerTracker::takeVoiced(float frequencyHz, float confidence)
{
    silentResults = 0;
    logFrequencies[(std::size_t) writeIndex] = std::log2(frequencyHz);
    writeIndex = (writeIndex + 1) % historySize;
    filled = std::min(filled + 1, historySize);

    const float f = medianFrequency();
    // 450 Hz gives 69.39 and so note 69.
    const int nearest = (int) std::round(12.0f * std::log2(f / 440.0f) + 69.0f);

    if (shownNote < 0)
    {
        shownNote = nearest;
        candidateNote = -1;
        candidateRepeats = 0;
    }
    else if (nearest == shownNote)
    {
        candidateNote = -1;
        candidateRepeats = 0;
    }
    else if (nearest == candidateNote)
    {
        // The first sighting sets the count to 1, so the third in a row is the earliest that can
        // switch. If the pitch is still within 56 cents then, the candidate stays and switches
        // once it is further away.
        const int repeatsBefore = candidateRepeats++;
        if (repeatsBefore > 1 && std::abs(centsBetween(f, noteFrequency(shownNote))) > switchDistanceCents)
        {
            shownNote = nearest;
            candidateNote = -1;
            candidateRepeats = 0;
        }
    }
    else
    {
        candidateNote = nearest;
        candidateRepeats = 1;
    }

    const float target = noteFrequency(shownNote);
    reading.valid = true;
    reading.held = false;
    reading.midiNote = shownNote;
    reading.noteName = noteName(shownNote);
    reading.octave = noteOctave(shownNote);
    // Against the shown note, not the nearest: while the hysteresis holds a note the cents may pass +-50.
    reading.cents = centsBetween(f, target);
    reading.targetHz = target;
    reading.detectedHz = f;
    reading.confidence = confidence;
    reading.inTune = std::abs(reading.cents) <= inTuneCents;
}

void TunerTracker::takeUnvoiced()
{
    // Results 1 to 11 without a pitch keep the note, and the twelfth resets it. The history
    // survives the hold, so a returning pitch joins the old median.
    if (reading.valid && silentResults++ < heldResults)
    {
        reading.held = true;
        return;
    }
    resetTracking();
}

void TunerTracker::ease()
{
    float glowTarget = 0.0f;
    float needleTarget = 0.0f;
    if (display.valid)
    {
        needleTarget = juce::jlimit(-1.0f, 1.0f, display.cents / needleRangeCents);
        glowTarget = display.held ? heldGlow : 1.0f;
    }
    // Each step covers 42% of the remaining distance: from 0 towards 1 it goes 0.42, then 0.66,
    // and does not overshoot. The speed therefore depends on how often ease is called.
    needle += (needleTarget - needle) * needleEase;
    glow += (glowTarget - glow) * glowEase;
}
} // namespace veltrane::tuner
