/*
 * Writes trimmed 24-bit WAV copies of a take's remaining stems into a folder named after the take
 * id. The work takes two passes over the same list: the first opens each stem to find the shortest
 * length, from which one sample range is derived, and the second copies that range out of each
 * stem. A failure ends the work at once with its text set; copies finished before it stay on disk,
 * so the caller has to remove the folder.
 */
#include "recording/TrimStaging.h"

#include "recording/PathChecks.h"
#include "recording/TakeLibrary.h"
#include "service/api/AppFolders.h"

#include <cmath>
#include <vector>

namespace veltrane::recording
{
namespace
{
// Serves both as the number of frames copied per pass and as the output stream's buffer size in
// bytes.
constexpr int blockSamples = 32768;
constexpr const char* keptNothing = "the trim didn't keep any audio";

std::unique_ptr<juce::AudioFormatReader> openStem(const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader>(sharedFormatManager().createReaderFor(file));
}

struct Source
{
    juce::String role;
    juce::File file;
};

// Copies [offset, offset + count) of the stem into target; the failure text, or empty.
juce::String copyRange(juce::AudioFormatReader& reader, const juce::File& target, juce::int64 offset,
                       juce::int64 count)
{
    target.deleteFile();
    // JUCE opens an existing file for appending, so the rewind and truncate make the copy start
    // empty even if the delete above did not succeed.
    auto stream = std::make_unique<juce::FileOutputStream>(target, blockSamples);
    if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
        return "couldn't open a staging file for writing";

    const auto channels = static_cast<int>(reader.numChannels);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), reader.sampleRate, juce::AudioChannelSet::canonicalChannelSet(channels), 24,
                            {}, 0));
    // The writer takes the stream over only when it is created; on failure the unique_ptr still
    // owns and closes it, which is why the release comes after this check.
    if (writer == nullptr)
        return "couldn't create a trimmed copy";
    stream.release(); // the writer owns it now

    // Integer stems go through as integers: a round trip through floats can move a 24-bit sample by one step, and
    // the copy must hold the very samples of the stem.
    const bool integerStem = ! reader.usesFloatingPointData;
    juce::AudioBuffer<float> buffer(channels, blockSamples);
    juce::HeapBlock<int> integerSamples(static_cast<std::size_t>(channels) * blockSamples, true);
    std::vector<int*> integerChannels;
    for (int ch = 0; ch < channels; ++ch)
        integerChannels.push_back(integerSamples.get() + static_cast<std::size_t>(ch) * blockSamples);
    // The writer finds the end of the channel list by this null pointer, while the reader is given
    // the channel count.
    integerChannels.push_back(nullptr);

    // The last pass takes what is left: a count of 70000 is copied as 32768, 32768 and 4464
    // frames.
    for (juce::int64 copied = 0; copied < count;)
    {
        const auto n = static_cast<int>(std::min<juce::int64>(blockSamples, count - copied));
        const bool ok = integerStem
                            ? reader.read(integerChannels.data(), channels, offset + copied, n, true)
                                  && writer->write(const_cast<const int**>(integerChannels.data()), n)
                            : reader.read(&buffer, 0, n, offset + copied, true, true)
                                  && writer->writeFromAudioSampleBuffer(buffer, 0, n);
        if (! ok)
        {
            // The writer's destructor still updates the header through the open stream, so it has
            // to run before the file is deleted.
            writer.reset();
            target.deleteFile();
            return "ran out of disk space writing the trimmed copy";
        }
        copied += n;
    }
    // Destroying the writer puts the final lengths into the WAV header and closes the file, so the
    // copy is complete when this returns.
    writer.reset();
    return {};
}
} // namespace

juce::File pendingTrimRoot()
{
    return appDataFolder().getChildFile("PendingTrim");
}

// Both points are rounded to the nearest sample and clamped to the shortest stem. With in 1.5 s,
// out 3 s, 48000 Hz and a shortest stem of 100000 samples, begin is 72000 and end drops from
// 144000 to 100000, which keeps 28000 samples.
std::optional<SampleRange> trimSampleRange(double inSeconds, double outSeconds, double sampleRate,
                                           juce::int64 shortest)
{
    const auto begin = juce::jlimit<juce::int64>(0, shortest, std::llround(std::max(inSeconds, 0.0) * sampleRate));
    const auto end = outSeconds <= 0.0 ? shortest
                                       : juce::jlimit<juce::int64>(0, shortest, std::llround(outSeconds * sampleRate));
    // This also catches an out point that lies before the in point, where the difference is
    // negative.
    if (end - begin < 1)
        return std::nullopt;
    return SampleRange { begin, end };
}

StagedStems stageTrimmedStems(const TakeManifest& manifest, const juce::File& root, double inSeconds,
                              double outSeconds)
{
    StagedStems staged;
    const auto folder = root.getChildFile(manifest.takeId);
    // The take id names a folder only when it cannot lead anywhere else.
    if (! isCanonicalTakeId(manifest.takeId) || ! isDirectChildOf(folder, root))
    {
        staged.failure = "no room for a trimmed copy";
        return staged;
    }
    // Clearing the folder keeps copies from an earlier attempt from mixing with the new ones.
    if (folder.isDirectory())
        folder.deleteRecursively();
    if (! folder.createDirectory() || ! folder.isDirectory())
    {
        staged.failure = "no room for a trimmed copy";
        return staged;
    }
    // Set only once the take id has passed the path check and the folder exists; on the earlier
    // returns it stays empty and gives the caller nothing to remove.
    staged.folder = folder;

    std::vector<Source> sources;
    for (const auto& entry : manifest.files)
        if (entry.role != "video" && ! entry.uploaded)
        {
            // An entry without a usable path stays in the list with an empty file, so the whole
            // take fails below instead of silently losing a stem.
            const auto file = takeFile(manifest, entry);
            sources.push_back({ entry.role, file ? *file : juce::File() });
        }

    const auto rate = manifest.sampleRate;
    if (rate <= 0.0 || sources.empty())
    {
        staged.failure = keptNothing;
        return staged;
    }
    // The list is not empty here, so a real length replaces this starting value before it is used.
    juce::int64 shortest = std::numeric_limits<juce::int64>::max();
    for (const auto& source : sources)
    {
        auto reader = source.file == juce::File() ? nullptr : openStem(source.file);
        if (reader == nullptr)
        {
            staged.failure = keptNothing;
            return staged;
        }
        shortest = std::min(shortest, reader->lengthInSamples);
    }
    // The length is checked first because clamping to 0..shortest needs an upper bound that is not
    // below 0.
    const auto range = shortest < 1 ? std::nullopt : trimSampleRange(inSeconds, outSeconds, rate, shortest);
    if (! range)
    {
        staged.failure = keptNothing;
        return staged;
    }
    const auto length = range->end - range->begin;

    for (const auto& source : sources)
    {
        // The stems are checked and opened again because they may have changed on disk since the
        // first pass.
        if (source.file == juce::File() || ! source.file.existsAsFile())
        {
            staged.failure = "source stem is missing";
            return staged;
        }
        if (! folder.isDirectory() && (! folder.createDirectory() || ! folder.isDirectory()))
        {
            staged.failure = "couldn't create a staging folder";
            return staged;
        }
        auto reader = openStem(source.file);
        if (reader == nullptr)
        {
            staged.failure = "couldn't read " + source.file.getFileName();
            return staged;
        }
        // With unchanged stems this gives exactly the common range; the two limits matter only if
        // a stem has become shorter since it was measured.
        const auto offset = std::min(range->begin, reader->lengthInSamples);
        const auto count = std::min(reader->lengthInSamples - offset, length);
        if (count < 1)
        {
            staged.failure = "trim keeps nothing of " + source.file.getFileName();
            return staged;
        }
        const auto copy = folder.getChildFile(source.file.getFileName());
        if (! isDirectChildOf(copy, folder))
        {
            staged.failure = "couldn't open a staging file for writing";
            return staged;
        }
        if (const auto problem = copyRange(*reader, copy, offset, count); problem.isNotEmpty())
        {
            staged.failure = problem;
            return staged;
        }
        // Role and path are added together, and only after the copy succeeded, so their indexes
        // keep matching.
        staged.roles.add(source.role);
        staged.paths.add(copy.getFullPathName());
    }
    // These are the rounded and clamped points, not the requested ones: an in point of 1.00001 s
    // at 48000 Hz becomes sample 48000 and is reported as 1.0 s.
    staged.startSeconds = static_cast<double>(range->begin) / rate;
    staged.endSeconds = static_cast<double>(range->end) / rate;
    return staged;
}
} // namespace veltrane::recording
