/*
 * Carries one stem from the audio thread to a WAV file through a ring buffer with one producer and
 * one consumer. write() fills the ring, and time slices on the writer thread drain it through
 * writePending(), which counts samples and notes failures. finish() leaves the thread first and so
 * becomes the only reader, then drains the rest, closes the file and compares its size with the
 * count. write() must have stopped by then, since nothing drains the ring afterwards.
 */
#include "recording/StemWriter.h"

#include "recording/WavLengthRepair.h"

namespace veltrane::recording
{
namespace
{
constexpr int stemBitsPerSample = 24;
// How long the writer thread sleeps when the queue is empty: a few blocks, far inside the queue's seconds.
constexpr int idlePollMs = 5;
} // namespace

std::unique_ptr<StemWriter> StemWriter::create(std::unique_ptr<juce::OutputStream> stream, const juce::File& file,
                                               juce::TimeSliceThread& thread, double sampleRate, int numChannels,
                                               int queueSamples)
{
    if (stream == nullptr || sampleRate <= 0.0 || numChannels < 1 || queueSamples < 1)
        return {};
    // The raw pointer outlives the handover because the stream's position and error status are
    // still needed. Until a writer exists the unique_ptr keeps ownership, so the early return
    // below deletes the stream.
    auto* rawStream = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(rawStream, sampleRate, juce::AudioChannelSet::canonicalChannelSet(numChannels),
                            stemBitsPerSample, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    return std::unique_ptr<StemWriter>(new StemWriter(std::move(writer), rawStream, file, thread, numChannels,
                                                      stemBitsPerSample, queueSamples));
}

// The WAV writer has already put its header on the stream, so the position read here is where
// sample data begins. Registering comes last because the thread may call useTimeSlice() straight
// away.
StemWriter::StemWriter(std::unique_ptr<juce::AudioFormatWriter> w, juce::OutputStream* s, const juce::File& f,
                       juce::TimeSliceThread& t, int channels, int bitsPerSample, int queueSamples)
    : file(f),
      thread(t),
      numChannels(channels),
      bytesPerFrame(channels * bitsPerSample / 8),
      fifo(queueSamples + 1), // the fifo keeps one slot free
      queue(channels, queueSamples + 1),
      writer(std::move(w)),
      stream(s),
      dataStart(s->getPosition())
{
    thread.addTimeSliceClient(this);
    registered = true;
}

StemWriter::~StemWriter()
{
    finish();
}

bool StemWriter::write(const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;
    if (failed.load(std::memory_order_relaxed))
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // This only asks for room and moves no index, so refusing a block leaves the ring unchanged.
    // With 8 slots and the write position at 6, a block of 4 becomes 2 samples at 6 and 2 at 0.
    fifo.prepareToWrite(numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
        return false;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        queue.copyFrom(ch, start1, channels[ch], size1);
        if (size2 > 0)
            queue.copyFrom(ch, start2, channels[ch] + size1, size2);
    }
    // The reader sees the samples only from here on, so this must follow the copies.
    fifo.finishedWrite(size1 + size2);
    return true;
}

void StemWriter::setFlushInterval(int numSamples) noexcept
{
    flushInterval = numSamples;
}

int StemWriter::useTimeSlice()
{
    // Returning 0 asks for another slice at once, so a backlog is worked off without pauses.
    return writePending() ? 0 : idlePollMs;
}

bool StemWriter::writePending()
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead(fifo.getNumReady(), start1, size1, start2, size2);
    const int total = size1 + size2;
    if (total <= 0)
        return false;

    if (!failed.load() && writer != nullptr)
    {
        const bool ok = writer->writeFromAudioSampleBuffer(queue, start1, size1)
                        && (size2 == 0 || writer->writeFromAudioSampleBuffer(queue, start2, size2));
        if (!ok)
            fail({});
        else
        {
            // Both parts are on the stream by now; a block that fails midway is not counted at
            // all.
            samplesWritten += total;
            samplesSinceFlush += total;
            if (flushInterval > 0 && samplesSinceFlush >= flushInterval)
            {
                samplesSinceFlush = 0;
                writer->flush();
            }
        }
        if (auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream); fileStream != nullptr
                                                                               && fileStream->getStatus().failed())
            fail(fileStream->getStatus().getErrorMessage());
    }
    // A failed file takes no more audio: what is queued is let go so the queue does not stall.
    fifo.finishedRead(total);
    return true;
}

void StemWriter::fail(const juce::String& reason)
{
    // The first reason stays; later calls change nothing here.
    if (failure.isEmpty())
    {
        // A short write leaves no error code behind; a volume with no room left says what happened.
        constexpr juce::int64 nearlyFull = 64 * 1024;
        if (reason.isNotEmpty())
            failure = reason;
        else if (file != juce::File() && file.getBytesFreeOnVolume() < nearlyFull)
            failure = "the disk is full";
        else
            failure = "the file could not be written";
    }
    failed.store(true);
}

StemWriter::Outcome StemWriter::finish()
{
    if (outcome)
        return *outcome;
    if (registered)
    {
        thread.removeTimeSliceClient(this); // waits for a slice in progress
        registered = false;
    }
    while (writePending())
    {
    }

    // The stream is deleted together with the writer, so its type has to be tested before the
    // reset.
    const auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream);
    const bool checkFile = fileStream != nullptr && file != juce::File();
    writer.reset(); // completes the header and closes the file
    stream = nullptr;

    Outcome result;
    result.samplesOnDisk = samplesWritten;
    // WAV chunks are padded to an even length: 5 mono frames of 3 bytes make 15 bytes, so the file
    // should end at dataStart + 16.
    const auto dataBytes = samplesWritten * bytesPerFrame;
    const auto expectedSize = dataStart + dataBytes + (dataBytes & 1);
    const bool whole = !failed.load() && (!checkFile || file.getSize() == expectedSize);
    if (!whole)
    {
        if (failure.isEmpty())
            fail({});
        result.error = failure;
        if (file.existsAsFile())
        {
            const auto frames = repairWavLength(file, dataStart, bytesPerFrame);
            // A negative result counts as nothing on disk, and frames beyond the counted ones are
            // not reported.
            result.samplesOnDisk = frames < 0 ? 0 : std::min(frames, samplesWritten);
        }
        else
            result.samplesOnDisk = 0;
    }
    outcome = result;
    return result;
}
} // namespace veltrane::recording
