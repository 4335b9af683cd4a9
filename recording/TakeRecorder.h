#pragma once

#include "recording/RecState.h"
#include "recording/StemRole.h"
#include "recording/StemWriter.h"

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace veltrane::recording
{
// Turns the audio thread's blocks into the three stems of one take and ends a take safely when the audio thread or
// the disk is slow. The audio thread only reads the state and writes through writeStem(); everything else runs on
// the message thread (a stop also on the thread that prepares the processor).
class TakeRecorder
{
public:
    // The take's writer thread and its three stems. Shared, so a stop can finish it on another thread and a set the
    // audio thread did not let go of in time can be kept until the process ends.
    struct WriterSet
    {
        WriterSet();
        ~WriterSet();

        StemWriter* writer(Stem stem) const noexcept;

        // Writes out and closes the three stems. Empty when all are whole and equally long, else why not.
        juce::String finish();

        juce::TimeSliceThread thread;
        std::unique_ptr<StemWriter> dry, wet, backing;

        WriterSet(const WriterSet&) = delete;
        WriterSet& operator=(const WriterSet&) = delete;
    };

    // Liveness token: work finishing after the recorder is gone holds a weak pointer to it and does nothing.
    struct Sentinel
    {
        std::mutex lock;
        bool alive = true;
    };

    TakeRecorder();
    ~TakeRecorder(); // hard stop: no report, take.json untouched

    // The one state callback, always called on the message thread. Set once by the owner.
    std::function<void(RecState, juce::String)> onStateChanged;

    // A stem writer on file for the writer set's thread: 24-bit WAV, about four seconds of queue, flushed about once
    // per second of audio. Deletes an existing file of that name first. Null when the file cannot be opened.
    static std::unique_ptr<StemWriter> makeWriter(const juce::File& file, juce::TimeSliceThread& thread,
                                                  double sampleRate, int numChannels);

    // Starts a writer set's thread and makes its dry, wet and backing writers in folder, named from prefix. Null when
    // any of them cannot be made (the files made before the failure stay).
    static std::shared_ptr<WriterSet> openWriterSet(const juce::File& folder, const juce::String& prefix,
                                                    double sampleRate, int numChannels);

    // Take start: hands a complete writer set to the audio thread and reports recording. Refuses (false, the set
    // untouched by the audio thread) while the previous take is still recording or saving.
    bool beginTake(const juce::File& folder, const juce::String& prefix, int numChannels,
                   std::shared_ptr<WriterSet> writerSet);

    // Sets the state to recording and reports it.
    void notifyRecording(const juce::String& message);

    // Takes the writers away from the audio thread (waiting at most 500 ms for it to let go), reports saving, and
    // finishes the take on its own thread: idle, or aborted with the folder renamed "-aborted". A take whose stems
    // could not be written whole ends aborted with the reason. Does nothing unless a take records.
    void stop(bool aborted, const juce::String& message);

    // Audio thread.
    RecState getState() const noexcept { return state.load(); }
    void writeStem(Stem stem, const float* const* channels, int blockChannels, int numSamples) noexcept;

    juce::int64 getRecordedSamples() const noexcept { return recordedSamples.load(); }
    juce::int64 getDroppedSamples() const noexcept { return droppedSamples.load(); }
    int getNumChannels() const noexcept { return numChannels.load(); }

    // The current take's folder; after a take ends, its final folder.
    juce::File getTakeFolder() const;
    juce::String getTakePrefix() const;

    // The audio thread's use of a writer pointer; while one is alive a stop waits for it.
    class ScopedUse
    {
    public:
        explicit ScopedUse(TakeRecorder& r) noexcept : recorder(r) { recorder.inUse.fetch_add(1); }
        ~ScopedUse() { recorder.inUse.fetch_sub(1); }
        ScopedUse(const ScopedUse&) = delete;
        ScopedUse& operator=(const ScopedUse&) = delete;

    private:
        TakeRecorder& recorder;
    };

    static constexpr int inUseWaitMs = 500;

    TakeRecorder(const TakeRecorder&) = delete;
    TakeRecorder& operator=(const TakeRecorder&) = delete;

private:
    std::atomic<StemWriter*>& pointerFor(Stem stem) noexcept;
    // The current writer set, once the audio thread has let go of it; null when it did not in time (then parked).
    std::shared_ptr<WriterSet> takeWritersFromAudioThread();
    void clearWriterPointers() noexcept;
    bool waitForAudioThread() const;
    void report(RecState newState, const juce::String& message);
    void finaliseAsync(std::shared_ptr<WriterSet> writerSet, bool aborted, const juce::String& message);
    void finalReport(const juce::File& finalFolder, bool aborted, const juce::String& message);

    std::shared_ptr<Sentinel> sentinel;
    std::shared_ptr<WriterSet> writers;
    std::atomic<StemWriter*> dryWriter{nullptr}, wetWriter{nullptr}, backingWriter{nullptr};
    std::atomic<int> inUse{0};
    std::atomic<RecState> state{RecState::idle};
    std::atomic<int> numChannels{2};
    std::atomic<juce::int64> recordedSamples{0};
    std::atomic<juce::int64> droppedSamples{0};

    mutable std::mutex takeLock; // folder, prefix and the writer set; never taken by the audio thread
    std::mutex startStopLock;
    juce::File takeFolder;
    juce::String takePrefix;
};
} // namespace veltrane::recording
