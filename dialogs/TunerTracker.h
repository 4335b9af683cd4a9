#pragma once

#include "engine/PitchDetector.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veltrane::tuner
{
// What the tuner shows of one note.
struct TunerReading
{
    bool valid = false;
    bool held = false; // kept while the detector hears no pitch
    bool inTune = false;
    int midiNote = -1;
    juce::String noteName;
    int octave = 0;
    float cents = 0.0f;
    float targetHz = 0.0f;
    float detectedHz = 0.0f;
    float confidence = 0.0f;
};

// The tuner's reading of the detector's results, without any drawing: a median over the last five pitches, a
// hysteresis so a stray result does not flip the note, a hold through short gaps, and the eased needle and glow
// that the dialog animates with. Message thread only.
class TunerTracker
{
public:
    static constexpr int historySize = 5;
    // Unvoiced results in a row that keep a note; the next one clears it.
    static constexpr int heldResults = 11;
    // A new note must be this far (in cents) from the shown one before it replaces it: past the half-semitone
    // midpoint with some margin, so a string sitting between two notes does not flicker.
    static constexpr float switchDistanceCents = 56.0f;
    static constexpr float inTuneCents = 5.0f;
    static constexpr float needleRangeCents = 50.0f;
    static constexpr float needleEase = 0.42f;
    static constexpr float glowEase = 0.3f;
    static constexpr float heldGlow = 0.55f;

    // Back to the state of construction: no history, no note, needle centred, glow out.
    void clear();

    // Takes the detector's latest result. Returns false, changing nothing, when its update counter is the one
    // already taken. A voiced result outside the detector's range counts as no pitch.
    bool take(const PitchDetector::Result& result);

    // One animation step of the needle and the glow towards the displayed reading.
    void ease();

    std::array<float, historySize> logFrequencies {}; // log2 of Hz
    int filled = 0;
    int writeIndex = 0;
    int shownNote = -1;
    int candidateNote = -1;
    int candidateRepeats = 0;
    int silentResults = 0;
    TunerReading reading;
    int lastSequence = 0;
    TunerReading display;   // reading as of the last result taken
    TunerReading lastValid; // the last valid display; stays drawn while the glow fades
    float needle = 0.0f;    // -1 to 1 is -50 to +50 cents
    float glow = 0.0f;      // 0 to 1

private:
    void takeVoiced(float frequencyHz, float confidence);
    void takeUnvoiced();
    float medianFrequency() const;
    void resetTracking();
};
} // namespace veltrane::tuner
