// The take side of the processor's real-time path: preparing the players, clicks and marker, taking over the take
// and review starts, and rendering the backing track with its marker and the review playback.
#include "engine/VeltraneAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
void VeltraneAudioProcessor::prepareTakeParts(double sampleRate, int maxBlock)
{
    stemScratch.setSize(2, 4 * std::max(4096, maxBlock), false, true, true);
    takeChannels = getTotalNumInputChannels() >= 2 ? 2 : 1;
    takeSampleRate = sampleRate;
    if (sampleRate > 0.0 && maxBlock > 0)
        for (auto* player : { &backingPlayer, &reviewWetPlayer, &reviewBackingPlayer })
            player->prepare(sampleRate, maxBlock);
    if (sampleRate > 0.0)
    {
        syncMarker.prepare(sampleRate);
        metronome.prepare(sampleRate);
    }
    // A take start the audio thread has not taken over yet is dropped.
    takeStartPending = false;
    stemsArmed = false;
}

void VeltraneAudioProcessor::takeOverHandOffs()
{
    if (takeStartPending.exchange(false))
    {
        stemsArmed = true;
        if (pendingSyncMarker)
            syncMarker.restart();
        if (pendingClick)
            metronome.start(std::llround(std::max(0.0, pendingPreRollSeconds) * currentSampleRate));
        if (pendingBacking)
            backingPlayer.start(pendingBackingDelaySeconds);
    }
    if (reviewStartPending.exchange(false))
    {
        reviewWetPlayer.start(0.0);
        reviewBackingPlayer.start(0.0);
    }
}

bool VeltraneAudioProcessor::stemsRecordThisBlock(int numSamples)
{
    if (takeRecorder.getState() != recording::RecState::recording)
    {
        stemsArmed = false;
        return false;
    }
    if (!stemsArmed.load() || numSamples <= 0)
        return false;
    if (numSamples > stemScratch.getNumSamples())
    {
        // No room to render the backing: the block is left out of all three stems alike and counted once. A block
        // offered with a channel count no take has writes nothing and counts as dropped.
        takeRecorder.writeStem(recording::Stem::dry, nullptr, 0, numSamples);
        return false;
    }
    return true;
}

void VeltraneAudioProcessor::renderBackingAndReview(juce::AudioBuffer<float>& buffer, int stemChannels,
                                                    bool recording)
{
    const int n = buffer.getNumSamples();
    if (n > stemScratch.getNumSamples())
        return;
    juce::AudioBuffer<float> scratch(stemScratch.getArrayOfWritePointers(), stemChannels, n);
    auto addToOutput = [&] {
        buffer.addFrom(0, 0, scratch, 0, 0, n);
        if (stemChannels == 2 && buffer.getNumChannels() >= 2)
            buffer.addFrom(1, 0, scratch, 1, 0, n);
    };

    if (recording || backingPlayer.isPlaying() || syncMarker.isActive())
    {
        backingPlayer.render(scratch);
        syncMarker.render(scratch);
        if (recording)
            takeRecorder.writeStem(recording::Stem::backing, scratch.getArrayOfReadPointers(), stemChannels, n);
        addToOutput();
    }
    if (reviewWetPlayer.isPlaying() || reviewBackingPlayer.isPlaying())
    {
        reviewWetPlayer.render(scratch);
        addToOutput();
        reviewBackingPlayer.render(scratch);
        addToOutput();
    }
}
} // namespace veltrane
