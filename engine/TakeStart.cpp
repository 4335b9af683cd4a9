// Starting a take on the message thread, and finishing its manifest when the recorder reports the end.
#include "engine/VeltraneAudioProcessor.h"

#include "recording/TakeLibrary.h"

namespace veltrane
{
namespace
{
constexpr const char* stillSavingMessage = "The last take is still saving — try again in a second.";
constexpr const char* alreadyRecordingMessage = "A take is already recording.";
constexpr const char* inputMutedMessage = "Input is muted. Click MUTED in the header to go Live, then record.";
constexpr const char* notRunningMessage = "Audio device isn't running yet.";
constexpr const char* noFolderMessage = "Couldn't create a take folder in ~/Music/Veltrane/Takes.";
constexpr const char* noFilesMessage = "Couldn't open the take files for writing — check free disk space.";

juce::Result refuse(const char* message) { return juce::Result::fail(juce::String::fromUTF8(message)); }
} // namespace

void VeltraneAudioProcessor::setGridSettings(const recording::GridSettings& grid)
{
    recording::GridSettings clamped;
    recording::clampGridSettings(clamped, grid);
    gridSettings.store(clamped);
}

void VeltraneAudioProcessor::stopReviewPlayback()
{
    reviewStartPending = false;
    reviewWetPlayer.stop();
    reviewBackingPlayer.stop();
    reviewReady = false;
}

juce::Result VeltraneAudioProcessor::startTake(const TakeOptions& options)
{
    const auto state = takeRecorder.getState();
    if (state == recording::RecState::saving)
        return refuse(stillSavingMessage);
    if (state == recording::RecState::recording)
        return refuse(alreadyRecordingMessage);
    if (inputMute.muted.load())
        return refuse(inputMutedMessage);
    stopReviewPlayback();
    if (!(takeSampleRate > 0.0))
        return refuse(notRunningMessage);

    const auto slug = recording::slugify(options.title);
    const auto root = recording::takesRoot();
    if (!root.isDirectory())
        return refuse(noFolderMessage);
    const auto now = juce::Time::getCurrentTime();
    const auto allocated = recording::allocateTakeFolder(root, recording::takeFolderDate(now), slug);
    if (!allocated || !allocated->folder.isDirectory())
        return refuse(noFolderMessage);

    recording::GridSettings grid;
    recording::clampGridSettings(grid, options.grid);
    const double preRollSeconds = options.syncMarker ? syncMarkerSeconds : 0.0;
    const double countInSeconds =
        options.click ? grid.beatsPerBar * grid.countInBars * 60.0 / grid.bpm : 0.0;

    auto writers =
        recording::TakeRecorder::openWriterSet(allocated->folder, allocated->prefix, takeSampleRate, takeChannels);
    if (writers == nullptr)
        return refuse(noFilesMessage);

    stemsArmed = false; // this take's stems begin with its hand-off, not with the recorder's state
    takeRecorder.beginTake(allocated->folder, allocated->prefix, takeChannels, std::move(writers));

    recording::FirstManifestInfo info;
    info.folder = allocated->folder;
    info.title = options.title.isNotEmpty() ? options.title : slug;
    info.prefix = allocated->prefix;
    info.backingTrackId = options.backingTrackId;
    info.presetId = options.sourcePresetId;
    info.startTime = now;
    info.sampleRate = takeSampleRate;
    if (options.click)
        info.grid = recording::TakeManifest::Grid { grid.bpm, grid.beatsPerBar, grid.countInBars,
                                                    preRollSeconds + countInSeconds, grid.clickDuringTake };
    takeManifest = recording::firstTakeManifest(info);
    writeTakeManifest(takeManifest); // a take records even when its manifest could not be written yet

    const bool backingStarts = options.withBacking && backingPlayer.isLoaded() && backingPlayer.rewind();
    if (options.click)
        setGridSettings(grid);

    pendingSyncMarker = options.syncMarker;
    pendingClick = options.click;
    pendingBacking = backingStarts;
    pendingPreRollSeconds = preRollSeconds;
    pendingBackingDelaySeconds = preRollSeconds + countInSeconds;
    takeStartPending = true;
    return juce::Result::ok();
}

void VeltraneAudioProcessor::handleRecorderState(recording::RecState state, const juce::String& message)
{
    if (state == recording::RecState::idle || state == recording::RecState::aborted)
    {
        backingPlayer.stop();
        if (takeManifest.takeId.isNotEmpty())
        {
            takeManifest.folder = takeRecorder.getTakeFolder();
            takeManifest.status = state == recording::RecState::idle ? recording::takeStatusComplete
                                                                     : recording::takeStatusAborted;
            // The review dialog may have written title, notes, trim, mix or approval while the take was saving.
            recording::TakeManifest onDisk;
            if (recording::readTakeManifest(takeManifest.folder, onDisk) && onDisk.takeId == takeManifest.takeId)
            {
                takeManifest.title = onDisk.title;
                takeManifest.notes = onDisk.notes;
                takeManifest.trim = onDisk.trim;
                takeManifest.mix = onDisk.mix;
                takeManifest.uploadState = onDisk.uploadState;
            }
            writeTakeManifest(takeManifest); // the editor hears of the end whether or not this worked
        }
    }
    if (onRecStateChanged)
        onRecStateChanged(state, message);
}
} // namespace veltrane
