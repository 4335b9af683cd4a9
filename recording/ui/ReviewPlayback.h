#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

namespace veltrane
{
class VeltraneAudioProcessor;
}

namespace veltrane::recording::ui
{
// The review dialog's hand-offs to the processor's two review players. Message thread only; the audio thread sees
// the flags at its next block.
namespace review
{
// Clears the start request and both players' armed flags; the players keep their files.
void disarm(VeltraneAudioProcessor& processor);
// Disarms and clears the review-active flag.
void stop(VeltraneAudioProcessor& processor);
// Moves both players to t while the review is active, starting them again when they were running; false when the
// wet player could not be moved.
bool seek(VeltraneAudioProcessor& processor, double t);
// Sets the start request, so both players run on from where they are at the next block.
void requestStart(VeltraneAudioProcessor& processor);
bool isActive(const VeltraneAudioProcessor& processor);

struct Loaded
{
    juce::String error; // empty when the wet stem is loaded and the review active
    double lengthSeconds = 0.0;
};
// Loads the take's wet stem and, when it is on disk, its backing stem, at 0 dB; a backing stem that is missing or
// unreadable leaves the backing player empty, so an earlier take's backing never sounds with this one.
Loaded load(VeltraneAudioProcessor& processor, const TakeManifest& take);

// The wet player's read position in seconds.
double playheadSeconds(const VeltraneAudioProcessor& processor);
void setGains(VeltraneAudioProcessor& processor, double wetDb, double backingDb);
} // namespace review
} // namespace veltrane::recording::ui
