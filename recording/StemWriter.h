#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <optional>

namespace veltrane::recording
{
// One stem of a take: a queue that the audio thread fills without locking or allocating, drained into a 24-bit WAV
// file by the take's writer thread. The framework's threaded writer wakes its thread from every write, which takes a
// mutex on the audio thread; this queue is polled instead. A stem whose file cannot be written refuses further
// blocks, so the loss shows in the recorder's dropped count, and finish() says what went wrong.
class StemWriter : private juce::TimeSliceClient
{
public:
    // Opens a WAV writer on stream (which it owns from then on) and registers with thread. Null when the format
    // makes no writer for these settings.
    static std::unique_ptr<StemWriter> create(std::unique_ptr<juce::OutputStream> stream, const juce::File& file,
                                              juce::TimeSliceThread& thread, double sampleRate, int numChannels,
                                              int queueSamples);
    ~StemWriter() override;

    // Audio thread: queues all numSamples of every channel, or nothing (false) when the queue lacks room or the file
    // has failed.
    bool write(const float* const* channels, int numSamples) noexcept;

    // Brings the file and its header up to date after about this many samples written.
    void setFlushInterval(int numSamples) noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    const juce::File& getFile() const noexcept { return file; }

    struct Outcome
    {
        juce::int64 samplesOnDisk = 0;
        juce::String error; // empty when every queued sample reached the file
    };

    // Writes out the queue, completes the header and closes the file. When the file holds fewer samples than were
    // written to it (a full disk), its header is made to match what is there. Safe to call more than once.
    Outcome finish();

    StemWriter(const StemWriter&) = delete;
    StemWriter& operator=(const StemWriter&) = delete;

private:
    StemWriter(std::unique_ptr<juce::AudioFormatWriter> writer, juce::OutputStream* stream, const juce::File& file,
               juce::TimeSliceThread& thread, int numChannels, int bitsPerSample, int queueSamples);

    int useTimeSlice() override;
    bool writePending(); // writer thread: true when it wrote something
    void fail(const juce::String& reason);

    juce::File file;
    juce::TimeSliceThread& thread;
    const int numChannels;
    const int bytesPerFrame;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> queue;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::OutputStream* stream = nullptr; // owned by writer
    juce::int64 dataStart = 0;
    juce::int64 samplesWritten = 0;
    int flushInterval = 0;
    int samplesSinceFlush = 0;
    std::atomic<bool> failed{false};
    juce::String failure;
    bool registered = false;
    std::optional<Outcome> outcome;
};
} // namespace veltrane::recording
