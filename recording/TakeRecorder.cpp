/*
 * Records one take at a time as three stem files and closes them away from the audio thread.
 * openWriterSet() builds the writers and their thread, beginTake() publishes raw pointers to them
 * as atomics, and writeStem() loads one of those pointers for each block. stop() withdraws the
 * pointers, waits for the in-use counter to reach zero and hands the set to a detached thread,
 * which finishes the files and posts the result to the message thread. startStopLock orders starts
 * against stops, and takeLock guards the folder, prefix and set.
 */
#include "recording/TakeRecorder.h"

#include "recording/PathChecks.h"
#include "recording/TakeLibrary.h"

#include <system_error>
#include <thread>
#include <vector>

namespace veltrane::recording
{
namespace
{
constexpr int streamBufferBytes = 32768;
// Sizes the queue between the audio thread and the disk: at 48000 Hz, 4.0 seconds make room for
// 192000 samples.
constexpr double queueSeconds = 4.0;
constexpr int writerThreadStopMs = 4000;

// Writer sets the audio thread did not let go of in time: kept, never destroyed while in use, until the process
// ends, when their stems are completed and closed.
struct WriterGraveyard
{
    std::mutex lock;
    std::vector<std::shared_ptr<TakeRecorder::WriterSet>> sets;
};

// The lock is needed because a take can be stopped on different threads.
void park(std::shared_ptr<TakeRecorder::WriterSet> set)
{
    static WriterGraveyard graveyard;
    const std::lock_guard<std::mutex> guard(graveyard.lock);
    graveyard.sets.push_back(std::move(set));
}

// A plain detached thread: the framework's launch can delete its thread object while the launching call still
// holds that object's lock, when the function ends quickly. Copies fn, so it is intact when this fails.
bool launchDetached(const std::function<void()>& fn)
{
    try
    {
        std::thread(fn).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

// With only one text present that one is used alone; with both, the stop's own message comes
// first.
juce::String endOfTakeMessage(const juce::String& message, const juce::String& problem)
{
    if (problem.isEmpty())
        return message;
    return message.isEmpty() ? problem : message + juce::String::fromUTF8(" \xe2\x80\x94 ") + problem;
}
} // namespace

// Only names the thread; openWriterSet() starts it.
TakeRecorder::WriterSet::WriterSet() : thread("Take writer") {}

// The writers were made for this thread, so they go first, while it still runs. Stopping then
// waits up to 4 seconds.
TakeRecorder::WriterSet::~WriterSet()
{
    dry.reset();
    wet.reset();
    backing.reset();
    thread.stopThread(writerThreadStopMs);
}

StemWriter* TakeRecorder::WriterSet::writer(Stem stem) const noexcept
{
    switch (stem)
    {
        case Stem::dry: return dry.get();
        case Stem::wet: return wet.get();
        case Stem::backing: return backing.get();
    }
    return nullptr;
}

// Finishes every stem even after one has failed, so an error in one does not leave the others
// open. The first error found is the one reported.
juce::String TakeRecorder::WriterSet::finish()
{
    juce::String writeError;
    std::vector<juce::int64> lengths;
    for (const auto stem : allStems)
        if (auto* w = writer(stem))
        {
            const auto outcome = w->finish();
            if (writeError.isEmpty() && outcome.error.isNotEmpty())
                writeError = outcome.error;
            lengths.push_back(outcome.samplesOnDisk);
        }

    if (writeError.isNotEmpty())
        return juce::String::fromUTF8("Couldn't write the take to disk (") + writeError
               + juce::String::fromUTF8(") \xe2\x80\x94 everything recorded before that was kept.");
    // Stems must line up sample for sample. Lengths of 48000, 48000 and 47488 give the out-of-step
    // text, which makes the take end as aborted.
    for (const auto length : lengths)
        if (length != lengths.front())
            return juce::String::fromUTF8("Some audio couldn't be saved in time, so the take's stems are out of "
                                          "step \xe2\x80\x94 it was kept as aborted.");
    return {};
}

TakeRecorder::TakeRecorder() : sentinel(std::make_shared<Sentinel>()) {}

// A finalise thread still at work holds its own copies of the set and folder, so it can complete
// the files without this object; only its report is dropped.
TakeRecorder::~TakeRecorder()
{
    {
        // From here on, work that finishes late reports nothing.
        const std::lock_guard<std::mutex> guard(sentinel->lock);
        sentinel->alive = false;
    }
    auto set = takeWritersFromAudioThread();
    set.reset(); // when the audio thread let go, the stems are completed here
    sentinel.reset();
    onStateChanged = nullptr;
}

std::unique_ptr<StemWriter> TakeRecorder::makeWriter(const juce::File& file, juce::TimeSliceThread& thread,
                                                     double sampleRate, int numChannels)
{
    if (sampleRate <= 0.0)
        return {};
    // A FileOutputStream opens an existing file at its end, so an old file left in place would
    // have the new audio appended to it.
    if (file.existsAsFile())
        file.deleteFile();
    // Still there means the deletion failed or the name belongs to a folder.
    if (file.exists())
        return {};
    auto stream = std::make_unique<juce::FileOutputStream>(file, streamBufferBytes);
    if (stream->failedToOpen())
        return {};
    auto writer = StemWriter::create(std::move(stream), file, thread, sampleRate, numChannels,
                                     juce::roundToInt(queueSeconds * sampleRate));
    // The interval is counted in samples, so one second's worth is the sample rate itself.
    if (writer != nullptr)
        writer->setFlushInterval(juce::roundToInt(sampleRate));
    return writer;
}

std::shared_ptr<TakeRecorder::WriterSet> TakeRecorder::openWriterSet(const juce::File& folder,
                                                                     const juce::String& prefix, double sampleRate,
                                                                     int numChannels)
{
    // On any early return below, the set's destructor closes the writers made so far and stops the
    // thread.
    auto set = std::make_shared<WriterSet>();
    if (!set->thread.startThread(juce::Thread::Priority::normal))
        return {};
    // Indexed by int(stem), so this order must match the values of the Stem enum.
    std::unique_ptr<StemWriter>* slots[] = {&set->dry, &set->wet, &set->backing};
    for (const auto stem : allStems)
    {
        const auto file = folder.getChildFile(stemFileName(prefix, stem));
        // The prefix becomes part of the file name; one that leads out of the folder fails the
        // whole set.
        if (!isDirectChildOf(file, folder))
            return {};
        *slots[int(stem)] = makeWriter(file, set->thread, sampleRate, numChannels);
        if (*slots[int(stem)] == nullptr)
            return {};
    }
    return set;
}

bool TakeRecorder::beginTake(const juce::File& folder, const juce::String& prefix, int channels,
                             std::shared_ptr<WriterSet> writerSet)
{
    {
        const std::lock_guard<std::mutex> guard(startStopLock);
        const auto current = state.load();
        // Checked under startStopLock, so two starts cannot both pass. An incomplete set is
        // refused too, since the audio thread expects all three writers.
        if (current == RecState::recording || current == RecState::saving || writerSet == nullptr
            || writerSet->dry == nullptr || writerSet->wet == nullptr || writerSet->backing == nullptr)
            return false;
        // Read before the set is moved into the member, because writerSet is empty afterwards.
        auto* dry = writerSet->dry.get();
        auto* wet = writerSet->wet.get();
        auto* backing = writerSet->backing.get();
        {
            const std::lock_guard<std::mutex> takeGuard(takeLock);
            takeFolder = folder;
            takePrefix = prefix;
            writers = std::move(writerSet);
        }
        // Anything below 2 is recorded as mono and anything from 2 up as stereo: 0 gives 1, and 6
        // gives 2.
        numChannels.store(channels < 2 ? 1 : 2);
        // Zeroed before the pointers are published, so blocks of the new take are not wiped from
        // the counts.
        recordedSamples.store(0);
        droppedSamples.store(0);
        // The pointers go in before the state says recording.
        dryWriter.store(dry);
        wetWriter.store(wet);
        backingWriter.store(backing);
        state.store(RecState::recording);
    }
    report(RecState::recording, {});
    return true;
}

void TakeRecorder::notifyRecording(const juce::String& message)
{
    state.store(RecState::recording);
    report(RecState::recording, message);
}

void TakeRecorder::stop(bool aborted, const juce::String& message)
{
    std::shared_ptr<WriterSet> set;
    {
        // Reports go out after the lock, so a listener may start or stop a take itself.
        const std::lock_guard<std::mutex> guard(startStopLock);
        // A second stop finds the state at saving and returns here, so a take is finalised once.
        if (state.load() != RecState::recording)
            return;
        set = takeWritersFromAudioThread();
        state.store(RecState::saving);
    }
    report(RecState::saving, message);
    finaliseAsync(std::move(set), aborted, message);
}

// Runs on the audio thread, so it takes no lock here and drops a block rather than wait.
void TakeRecorder::writeStem(Stem stem, const float* const* channels, int blockChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const ScopedUse use(*this); // raised before the pointer is loaded
    auto* writer = pointerFor(stem).load();
    if (writer == nullptr)
        return;
    const int channelsInBlock = blockChannels < 2 ? 1 : 2;
    // A block must have the take's channel count, with wider blocks counted as stereo. A mono
    // block in a stereo take is dropped whole.
    if (channels == nullptr || blockChannels < 1 || channelsInBlock != numChannels.load(std::memory_order_relaxed)
        || !writer->write(channels, numSamples))
    {
        // Counted per stem: a block of 512 samples refused for all three stems adds 1536.
        droppedSamples.fetch_add(numSamples);
        return;
    }
    // Only the dry stem advances the take's length, otherwise each block would count three times.
    if (stem == Stem::dry)
        recordedSamples.fetch_add(numSamples);
}

juce::File TakeRecorder::getTakeFolder() const
{
    const std::lock_guard<std::mutex> guard(takeLock);
    return takeFolder;
}

juce::String TakeRecorder::getTakePrefix() const
{
    const std::lock_guard<std::mutex> guard(takeLock);
    return takePrefix;
}

// Backing leaves the switch and shares the final return, which a reference result needs on every
// path.
std::atomic<StemWriter*>& TakeRecorder::pointerFor(Stem stem) noexcept
{
    switch (stem)
    {
        case Stem::dry: return dryWriter;
        case Stem::wet: return wetWriter;
        case Stem::backing: break;
    }
    return backingWriter;
}

std::shared_ptr<TakeRecorder::WriterSet> TakeRecorder::takeWritersFromAudioThread()
{
    // Cleared before the counter is read: once it reads 0, no block can still reach the old writers.
    clearWriterPointers();
    const bool letGo = waitForAudioThread();
    std::shared_ptr<WriterSet> set;
    {
        const std::lock_guard<std::mutex> guard(takeLock);
        // Moved out under takeLock, so the recorder no longer owns the set whichever way this
        // ends.
        set = std::move(writers);
        writers.reset();
    }
    // Destroying the set now would pull a writer from under a block still being written, so the
    // graveyard takes ownership.
    if (!letGo && set != nullptr)
    {
        park(std::move(set));
        return {};
    }
    return set;
}

void TakeRecorder::clearWriterPointers() noexcept
{
    dryWriter.store(nullptr);
    wetWriter.store(nullptr);
    backingWriter.store(nullptr);
}

// Polls once per millisecond, up to inUseWaitMs, and returns at once when no block is being
// written.
bool TakeRecorder::waitForAudioThread() const
{
    if (inUse.load() == 0)
        return true;
    const auto start = juce::Time::getMillisecondCounter();
    while (inUse.load() != 0)
    {
        // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 10 gives 16
        // ms.
        if (juce::Time::getMillisecondCounter() - start > juce::uint32(inUseWaitMs))
            return false;
        juce::Thread::sleep(1);
    }
    return true;
}

void TakeRecorder::report(RecState newState, const juce::String& message)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        if (onStateChanged)
            onStateChanged(newState, message);
        return;
    }
    // A stop on the thread that prepares the processor: the listeners live on the message thread.
    std::weak_ptr<Sentinel> weak = sentinel;
    // The object may be gone when this runs, so members are touched only after the token is locked
    // and found alive. The destructor takes the same lock and so waits for a callback in progress.
    juce::MessageManager::callAsync([this, weak, newState, message] {
        const auto alive = weak.lock();
        if (alive == nullptr)
            return;
        const std::lock_guard<std::mutex> guard(alive->lock);
        if (alive->alive && onStateChanged)
            onStateChanged(newState, message);
    });
}

void TakeRecorder::finaliseAsync(std::shared_ptr<WriterSet> writerSet, bool aborted, const juce::String& message)
{
    const auto folder = getTakeFolder();
    std::weak_ptr<Sentinel> weak = sentinel;
    auto finalise = [this, weak, writerSet, folder, aborted, message]() mutable {
        // finish() closes the stems before the folder that holds them is renamed.
        const auto problem = writerSet != nullptr ? writerSet->finish() : juce::String();
        writerSet.reset();

        const bool endsAborted = aborted || problem.isNotEmpty();
        const auto text = endOfTakeMessage(message, problem);
        auto finalFolder = folder;
        if (endsAborted)
        {
            const auto marked = folder.getSiblingFile(folder.getFileName() + "-aborted");
            // If the rename fails, the take still ends aborted, but under its old folder name.
            if (folder.moveFileTo(marked))
                finalFolder = marked;
        }
        juce::MessageManager::callAsync([this, weak, finalFolder, endsAborted, text] {
            const auto alive = weak.lock();
            if (alive == nullptr)
                return;
            const std::lock_guard<std::mutex> guard(alive->lock);
            if (alive->alive)
                finalReport(finalFolder, endsAborted, text);
        });
    };
    // Whoever lets go of the set last closes it; normally that is the finalise thread. When no thread can be
    // started the take is finished here, so it never stays at saving.
    if (!launchDetached(finalise))
        finalise();
}

// The folder is stored before the state changes, so a listener told of the end reads the final
// folder. Leaving the saving state is also what lets beginTake() accept the next take.
void TakeRecorder::finalReport(const juce::File& finalFolder, bool aborted, const juce::String& message)
{
    {
        const std::lock_guard<std::mutex> guard(takeLock);
        takeFolder = finalFolder;
    }
    const auto finalState = aborted ? RecState::aborted : RecState::idle;
    state.store(finalState);
    if (onStateChanged)
        onStateChanged(finalState, message);
}
} // namespace veltrane::recording
