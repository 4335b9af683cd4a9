/*
 * Steers the processor's two review players by setting flags and calling them directly. load stops
 * the earlier review, opens the stems and sets reviewReady last, and seek works only while that
 * flag is set. requestStart merely raises a flag and does not check for a loaded review, so load
 * has to succeed first. The wet player leads: its result decides whether load and seek succeed,
 * and the backing follows.
 */
#include "recording/ui/ReviewPlayback.h"

#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/ReviewMix.h"

namespace veltrane::recording::ui::review
{
namespace
{
// The first entry with this role decides, even when takeFile finds no path for it; the result is
// then empty, just as for a missing role.
juce::String stemPath(const TakeManifest& take, const juce::String& role)
{
    for (const auto& entry : take.files)
        if (entry.role == role)
        {
            const auto file = takeFile(take, entry);
            return file.has_value() ? file->getFullPathName() : juce::String();
        }
    return {};
}

void disarmPlayer(BackingTrackPlayer& player)
{
    player.playing = false;
    player.pendingStartSamples = -1;
}
} // namespace

void disarm(VeltraneAudioProcessor& processor)
{
    // The request is cleared before the players; the other way round, a request still standing
    // could start a player just stopped.
    processor.reviewStartPending = false;
    disarmPlayer(processor.reviewWetPlayer);
    disarmPlayer(processor.reviewBackingPlayer);
}

void stop(VeltraneAudioProcessor& processor)
{
    disarm(processor);
    processor.reviewReady = false;
}

bool isActive(const VeltraneAudioProcessor& processor) { return processor.reviewReady; }

void requestStart(VeltraneAudioProcessor& processor) { processor.reviewStartPending = true; }

bool seek(VeltraneAudioProcessor& processor, double t)
{
    if (!processor.reviewReady)
        return false;
    // Read before disarm, which clears these flags. A start still pending counts as running, so a
    // second seek straight after the first keeps playback going.
    const bool wasRunning = processor.reviewStartPending.load() || processor.reviewWetPlayer.isPlaying()
                            || processor.reviewBackingPlayer.isPlaying();
    disarm(processor);
    const bool moved = processor.reviewWetPlayer.setPosition(t);
    if (processor.reviewBackingPlayer.isLoaded())
        processor.reviewBackingPlayer.setPosition(t);
    if (wasRunning && moved)
        requestStart(processor);
    return moved;
}

Loaded load(VeltraneAudioProcessor& processor, const TakeManifest& take)
{
    Loaded result;
    const auto wetPath = stemPath(take, "wet");
    const auto backingPath = stemPath(take, "backing");
    if (processor.takeRecorder.getState() == RecState::recording)
    {
        result.error = "Stop the take before playing one back.";
        return result;
    }
    if (!(processor.takeSampleRate > 0.0))
    {
        result.error = "Audio device isn't running yet.";
        return result;
    }
    // The refusals above leave the loaded review as it was; from here on the old one has ended,
    // and a failure leaves reviewReady false.
    stop(processor);
    auto& wet = processor.reviewWetPlayer;
    auto& backing = processor.reviewBackingPlayer;
    if (wetPath.isEmpty() || !wet.setFile(wetPath))
    {
        result.error = "Couldn't open the take's wet stem.";
        return result;
    }
    const juce::File backingFile(backingPath);
    const bool backingLoaded = backingPath.isNotEmpty() && backingFile.existsAsFile() && backing.setFile(backingPath);
    if (!backingLoaded)
        backing.setFile({}); // an earlier take's backing must not sound with this one
    if (!wet.rewind())
    {
        result.error = "Couldn't start playback.";
        return result;
    }
    if (backingLoaded)
        backing.rewind();
    // Gains set earlier are lost here, so setGains has to follow a load.
    wet.gainDb = 0.0f;
    backing.gainDb = 0.0f;
    processor.reviewReady = true;
    result.lengthSeconds = wet.getLengthSeconds();
    return result;
}

double playheadSeconds(const VeltraneAudioProcessor& processor)
{
    const auto rate = processor.reviewWetPlayer.getFileSampleRate();
    if (!(rate > 0.0))
        return 0.0;
    return double(processor.reviewWetPlayer.getReadPosition()) / rate;
}

void setGains(VeltraneAudioProcessor& processor, double wetDb, double backingDb)
{
    // A typed 20 becomes 12 dB, while NaN or 2000 becomes 0 dB.
    processor.reviewWetPlayer.gainDb = reviewPlayerGainDb(sanitiseMixDb(wetDb));
    processor.reviewBackingPlayer.gainDb = reviewPlayerGainDb(sanitiseMixDb(backingDb));
}
} // namespace veltrane::recording::ui::review
