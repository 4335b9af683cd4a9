/*
 * Runs whole takes against real files: open the writers, begin, feed a known ramp into the three
 * stems, stop, then read the WAVs back. The test thread doubles as the message thread, so the
 * final report arrives while pumpMessagesUntil runs. The fixture holds the scratch folder, the
 * recorder, a log of its state reports and the ramp position, and the tests compare the reports
 * with what is on disk. The last tests use disks that fill up, to see what survives of the stems
 * and the manifest.
 */
#include "RecordingTestSupport.h"

#include "recording/TakeLibrary.h"
#include "recording/TakeManifest.h"
#include "recording/TakeRecorder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace veltrane::recording
{
namespace
{
using testing::pumpMessagesUntil;
using testing::readWav;
using testing::StateLog;

constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// Follows the links in /proc/self/fd, where Linux lists the open descriptors of this process. A
// link shows the file's present path, so after a folder rename a stem has to be looked up in the
// renamed folder.
bool isOpenInThisProcess(const juce::File& file)
{
    for (const auto& fd : juce::File("/proc/self/fd").findChildFiles(juce::File::findFiles, false))
        if (fd.getLinkedTarget() == file)
            return true;
    return false;
}

// Accepts either end state, so a take that ends the wrong way fails on the state checks that
// follow instead of running into the pump's timeout.
bool finished(const StateLog& log)
{
    return log.has(RecState::idle) || log.has(RecState::aborted);
}

// A take in its own folder, fed by the test as the audio thread would feed it.
class TakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<testing::ScratchFolder>("takes");
        folder = root->get().getChildFile("2025-03-02-riff-take01");
        ASSERT_TRUE(folder.createDirectory());
        recorder = std::make_unique<TakeRecorder>();
        log.attach(*recorder);
    }

    void TearDown() override
    {
        // The recorder has to go before the fixture's members do: they are destroyed in reverse
        // order, which would take the log away first while the recorder was still attached to it.
        recorder.reset();
        root.reset();
    }

    // Starts a take with a set opened in the current folder, unless a test brings its own writers.
    // The ASSERT lines return from this helper only, so the calling test runs on after a failure
    // here.
    void begin(int channels = 2, std::shared_ptr<TakeRecorder::WriterSet> set = {})
    {
        if (set == nullptr)
            set = TakeRecorder::openWriterSet(folder, prefix, rate, channels);
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(recorder->beginTake(folder, prefix, channels, std::move(set)));
    }

    // One block into the three stems, the ramp continuing from the dry stem's count.
    void feed(int channels = 2, int size = blockSize)
    {
        juce::AudioBuffer<float> block(channels, size);
        testing::fillRamp(block, fed);
        if (recorder->getState() == RecState::recording)
            for (const auto stem : allStems)
                recorder->writeStem(stem, block.getArrayOfReadPointers(), channels, size);
        // Advances even when the block was skipped or refused. The ramp matches the files only
        // while every earlier block was written, so a gap shows up as wrong sample values.
        fed += size;
    }

    juce::File stem(Stem s, const juce::File& in) const { return in.getChildFile(stemFileName(prefix, s)); }

    // Every stem in `in` is a 24-bit WAV of `channels` holding exactly the ramp's first `length` samples.
    void expectWholeStems(const juce::File& in, juce::int64 length, int channels = 2) const
    {
        for (const auto s : allStems)
        {
            const auto wav = readWav(stem(s, in));
            ASSERT_EQ(wav.numChannels, channels) << stemRoleName(s);
            EXPECT_EQ(wav.bitsPerSample, 24);
            ASSERT_EQ(wav.length, length) << stemRoleName(s);
            // Compares every 97th frame; 97 shares no factor with the 480-frame block, so the
            // checks fall at shifting places within the blocks. The tolerance of 1.0e-6 is about
            // eight steps of a 24-bit sample, 1 / 8388608 each.
            for (int ch = 0; ch < channels; ++ch)
                for (juce::int64 i = 0; i < length; i += 97)
                    ASSERT_NEAR(wav.samples.getSample(ch, int(i)), testing::rampValue(i, ch), 1.0e-6)
                        << stemRoleName(s) << " sample " << i;
        }
    }

    std::vector<RecState> states() const
    {
        std::vector<RecState> s;
        for (const auto& r : log.reports)
            s.push_back(r.state);
        return s;
    }

    std::unique_ptr<testing::ScratchFolder> root;
    juce::File folder;
    const juce::String prefix = "riff-take01";
    std::unique_ptr<TakeRecorder> recorder;
    StateLog log;
    juce::int64 fed = 0;
};

TEST_F(TakeFixture, AStopReportsSavingAtOnceAndIdleOnceTheStemsAreClosed)
{
    begin();
    // Nothing has been pumped yet, so the recording report must have come from within beginTake
    // itself.
    ASSERT_EQ(states(), std::vector<RecState>{RecState::recording});
    // No second take over a running one: the new set is refused and the running one keeps its writers.
    testing::ScratchFolder other("other");
    EXPECT_FALSE(recorder->beginTake(other.get(), "x", 2, TakeRecorder::openWriterSet(other.get(), "x", rate, 2)));
    for (int k = 0; k < 50; ++k)
        feed();
    EXPECT_EQ(recorder->getRecordedSamples(), 50 * blockSize);
    EXPECT_EQ(recorder->getDroppedSamples(), 0);

    recorder->stop(false, {});
    EXPECT_EQ(recorder->getState(), RecState::saving);
    ASSERT_EQ(states(), (std::vector<RecState>{RecState::recording, RecState::saving}));
    // A new take is refused while the stems are still being saved, not only while recording.
    EXPECT_FALSE(recorder->beginTake(other.get(), "x", 2, TakeRecorder::openWriterSet(other.get(), "y", rate, 2)));
    feed(); // a block after the stop goes nowhere
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));

    EXPECT_EQ(states(), (std::vector<RecState>{RecState::recording, RecState::saving, RecState::idle}));
    for (const auto& r : log.reports)
    {
        EXPECT_TRUE(r.message.isEmpty());
        EXPECT_TRUE(r.onMessageThread);
    }
    EXPECT_EQ(recorder->getState(), RecState::idle);
    EXPECT_EQ(recorder->getTakeFolder(), folder);
    expectWholeStems(folder, 50 * blockSize);
    for (const auto s : allStems)
        EXPECT_FALSE(isOpenInThisProcess(stem(s, folder)));

    // A second stop has nothing to stop.
    recorder->stop(true, "late");
    EXPECT_EQ(log.reports.size(), 3u);
}

TEST_F(TakeFixture, AStopWaitsForABlockInFlightAndTheStemsStayAligned)
{
    begin();
    std::atomic<bool> running{true};
    std::atomic<bool> holding{false};
    // Feeds blocks of 64 unpaced until 400 are in, 25600 frames or about half a second, then sits
    // in a ScopedUse for 150 ms. If the take is stopped there, first stays at that value and the
    // thread just repeats the hold until running is cleared.
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, 64);
        juce::int64 first = 0;
        while (running)
        {
            testing::fillRamp(block, first);
            if (recorder->getState() == RecState::recording)
            {
                for (const auto s : allStems)
                    recorder->writeStem(s, block.getArrayOfReadPointers(), 2, 64);
                first += 64;
            }
            if (first == 64 * 400)
            {
                // Inside a block for a while, as a slow callback would be, while the stop arrives.
                const TakeRecorder::ScopedUse use(*recorder);
                holding = true;
                juce::Thread::sleep(150);
            }
        }
    });
    while (!holding)
        juce::Thread::sleep(1);
    recorder->stop(false, {});
    running = false;
    audio.join();
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));

    EXPECT_TRUE(log.has(RecState::idle));
    EXPECT_EQ(recorder->getDroppedSamples(), 0);
    expectWholeStems(folder, recorder->getRecordedSamples());
    for (const auto s : allStems)
        EXPECT_FALSE(isOpenInThisProcess(stem(s, folder))) << "set parked instead of closed";
}

TEST_F(TakeFixture, AnAudioThreadStalledPastTheWaitLeavesItsWritersParkedButTheTakeEnds)
{
    begin();
    for (int k = 0; k < 10; ++k)
        feed();
    juce::WaitableEvent release;
    std::atomic<bool> inside{false};
    // Holds its use until release is signalled, which happens only after the wait for the final
    // report. The stop therefore has to give up waiting by itself for the take to end.
    std::thread stalled([&] {
        const TakeRecorder::ScopedUse use(*recorder);
        inside = true;
        release.wait(-1);
    });
    while (!inside)
        juce::Thread::sleep(1);

    recorder->stop(true, "audio device restarted");
    EXPECT_EQ(recorder->getState(), RecState::saving);
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    release.signal();
    stalled.join();

    EXPECT_EQ(states(), (std::vector<RecState>{RecState::recording, RecState::saving, RecState::aborted}));
    const auto marked = root->get().getChildFile(folder.getFileName() + "-aborted");
    EXPECT_EQ(recorder->getTakeFolder(), marked); // the rename is attempted all the same
    // A rename leaves open descriptors valid, so the parked stems appear under the marked name.
    // They are still open here even though the stalled thread has gone.
    for (const auto s : allStems)
        EXPECT_TRUE(isOpenInThisProcess(stem(s, marked))) << "closed while the audio thread might still use it";
}

TEST_F(TakeFixture, ARestartStopFromAnotherThreadReportsOnTheMessageThreadAndMarksTheFolder)
{
    begin();
    for (int k = 0; k < 20; ++k)
        feed();
    // This stop runs off the message thread. The state is already saving after the join, while the
    // reports about it have to be carried over to the message thread.
    std::thread preparing([&] { recorder->stop(true, "audio device restarted"); });
    preparing.join();
    EXPECT_EQ(recorder->getState(), RecState::saving);
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));

    ASSERT_EQ(states(), (std::vector<RecState>{RecState::recording, RecState::saving, RecState::aborted}));
    for (const auto& r : log.reports)
        EXPECT_TRUE(r.onMessageThread);
    EXPECT_EQ(log.reports[1].message, "audio device restarted");
    EXPECT_EQ(log.reports[2].message, "audio device restarted");
    const auto marked = root->get().getChildFile(folder.getFileName() + "-aborted");
    EXPECT_EQ(recorder->getTakeFolder(), marked);
    EXPECT_FALSE(folder.exists());
    // Aborting marks the folder but costs no audio: the full 20 * 480 = 9600 frames are expected
    // under the new name.
    expectWholeStems(marked, 20 * blockSize);
}

TEST_F(TakeFixture, AnAbortedTakeKeepsItsNameWhenTheMarkedNameIsTaken)
{
    const auto marked = root->get().getChildFile(folder.getFileName() + "-aborted");
    ASSERT_TRUE(marked.getChildFile("someone-elses.txt").create());
    begin();
    feed();
    recorder->stop(true, "audio device restarted");
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    EXPECT_TRUE(log.has(RecState::aborted));
    EXPECT_EQ(recorder->getTakeFolder(), folder);
    EXPECT_TRUE(marked.getChildFile("someone-elses.txt").existsAsFile());
    expectWholeStems(folder, blockSize);
}

TEST_F(TakeFixture, DestroyingTheRecorderMidTakeClosesTheStemsAndReportsNothing)
{
    begin();
    auto manifest = firstTakeManifest({folder, "Riff", prefix, {}, {}, juce::Time::getCurrentTime(), rate, {}});
    ASSERT_TRUE(writeTakeManifest(manifest));
    const auto before = folder.getChildFile("take.json").loadFileAsString();
    for (int k = 0; k < 30; ++k)
        feed();
    // No stop and no pumping follow, so the destructor itself must have finished and closed the
    // stems by the time it returns. Only the recording report is in the log, and the folder keeps
    // its name.
    recorder.reset();
    EXPECT_EQ(log.reports.size(), 1u);
    expectWholeStems(folder, 30 * blockSize);
    EXPECT_EQ(folder.getChildFile("take.json").loadFileAsString(), before);
}

TEST_F(TakeFixture, DestroyingTheRecorderBeforeTheFinalReportStillFinishesTheTake)
{
    begin();
    for (int k = 0; k < 30; ++k)
        feed();
    recorder->stop(true, "audio device restarted");
    // The saving work has to outlive the recorder: the folder still gets its mark and the stems
    // are finished, though the aborted report is no longer made.
    recorder.reset();
    const auto marked = root->get().getChildFile(folder.getFileName() + "-aborted");
    // With no report to wait for, the disk is watched instead: first for the renamed folder, then
    // for the backing stem's descriptor being gone.
    ASSERT_TRUE(pumpMessagesUntil([&] {
        return marked.isDirectory() && !isOpenInThisProcess(stem(Stem::backing, marked));
    }));
    pumpMessagesUntil([] { return false; }, 100); // a late report would arrive here
    EXPECT_EQ(states(), (std::vector<RecState>{RecState::recording, RecState::saving}));
    expectWholeStems(marked, 30 * blockSize);
}

TEST_F(TakeFixture, AMonoTakeWritesMonoStemsAndDropsBlocksOfTheWrongWidth)
{
    begin(1);
    feed(1);
    feed(1);
    juce::AudioBuffer<float> stereo(2, 100);
    for (const auto s : allStems)
        recorder->writeStem(s, stereo.getArrayOfReadPointers(), 2, 100);
    // Drops are counted per stem, 3 * 100 = 300, whereas recorded frames count once for the three
    // stems, 2 * 480 = 960.
    EXPECT_EQ(recorder->getDroppedSamples(), 300);
    EXPECT_EQ(recorder->getRecordedSamples(), 2 * blockSize);
    recorder->stop(false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    EXPECT_TRUE(log.has(RecState::idle)); // every stem lost the same block: still aligned
    expectWholeStems(folder, 2 * blockSize, 1);
}

TEST_F(TakeFixture, ATakeStoppedBeforeAnyBlockLeavesThreeEmptyValidStems)
{
    begin();
    recorder->stop(false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    EXPECT_TRUE(log.has(RecState::idle));
    // With length 0 the sample loop does not run; what is checked is that each file opens as a
    // two-channel, 24-bit WAV with no frames.
    expectWholeStems(folder, 0);
}

TEST_F(TakeFixture, StemsOfUnequalLengthEndTheTakeAborted)
{
    begin();
    feed();
    juce::AudioBuffer<float> extra(2, 10);
    // Only dry gets these 10 frames, so it ends at 490 against 480 for the others. That alone
    // turns a normal stop into an aborted take.
    recorder->writeStem(Stem::dry, extra.getArrayOfReadPointers(), 2, 10);
    recorder->stop(false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    ASSERT_TRUE(log.has(RecState::aborted));
    EXPECT_TRUE(log.reports.back().message.contains("out of step")) << log.reports.back().message;
    EXPECT_TRUE(root->get().getChildFile(folder.getFileName() + "-aborted").isDirectory());
}

// A file stream on a disk with room for only `capacity` bytes.
class SmallDiskStream : public juce::OutputStream
{
public:
    SmallDiskStream(const juce::File& file, juce::int64 capacityBytes) : inner(file), capacity(capacityBytes) {}
    void flush() override { inner.flush(); }
    bool setPosition(juce::int64 pos) override { return inner.setPosition(pos); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool write(const void* data, size_t bytes) override
    {
        // Room is measured from the write position, so going back to the start to rewrite a header
        // still works on a full disk. With a capacity of 100000 and a position of 99990, a 24-byte
        // write stores 10 bytes and then reports failure.
        const auto room = std::max<juce::int64>(0, capacity - inner.getPosition());
        if (juce::int64(bytes) <= room)
            return inner.write(data, bytes);
        inner.write(data, size_t(room));
        return false;
    }

private:
    juce::FileOutputStream inner;
    juce::int64 capacity;
};

TEST_F(TakeFixture, AStemThatCannotBeWrittenEndsTheTakeAbortedAndKeepsWhatReachedTheDisk)
{
    auto set = std::make_shared<TakeRecorder::WriterSet>();
    // The shared thread empties the queues of the three writers. Unless it runs, the small disk is
    // not reached and the drops would come from full queues.
    ASSERT_TRUE(set->thread.startThread());
    set->dry = TakeRecorder::makeWriter(stem(Stem::dry, folder), set->thread, rate, 2);
    const auto wetFile = stem(Stem::wet, folder);
    // The queue holds 4 * 48000 = 192000 frames. The disk is full after about 100000 / 6 = 16666
    // frames, some 35 blocks, so a writer that keeps up meets the write error long before the
    // queue fills.
    set->wet = StemWriter::create(std::make_unique<SmallDiskStream>(wetFile, 100000), wetFile, set->thread, rate, 2,
                                  int(4 * rate));
    set->backing = TakeRecorder::makeWriter(stem(Stem::backing, folder), set->thread, rate, 2);
    ASSERT_TRUE(set->dry && set->wet && set->backing);
    begin(2, set);

    // Feed until the failed stem starts refusing blocks, as the audio thread would keep doing.
    for (int k = 0; k < 2000 && recorder->getDroppedSamples() == 0; ++k)
    {
        feed();
        juce::Thread::sleep(1);
    }
    ASSERT_GT(recorder->getDroppedSamples(), 0) << "the full disk went unnoticed";
    recorder->stop(false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));

    ASSERT_EQ(log.reports.back().state, RecState::aborted);
    EXPECT_TRUE(log.reports.back().message.startsWith("Couldn't write the take to disk"))
        << log.reports.back().message;
    const auto marked = root->get().getChildFile(folder.getFileName() + "-aborted");
    ASSERT_EQ(recorder->getTakeFolder(), marked);

    // The short stem's header tells the truth about what it holds, and what it holds is right.
    const auto shortFile = stem(Stem::wet, marked);
    const auto wet = readWav(shortFile);
    ASSERT_EQ(wet.numChannels, 2);
    EXPECT_GT(wet.length, 0);
    EXPECT_LE(shortFile.getSize(), 100000);
    // One stereo frame is 2 * 3 = 6 bytes, so the file may fall short of 100000 bytes by a cut-off
    // partial frame but by no more.
    EXPECT_GE(shortFile.getSize(), 100000 - 6);
    for (juce::int64 i = 0; i < wet.length; i += 31)
        ASSERT_NEAR(wet.samples.getSample(1, int(i)), testing::rampValue(i, 1), 1.0e-6) << i;
    // A failure in one stem does not stop the others: dry goes on past the point where wet ran
    // out.
    EXPECT_GT(readWav(stem(Stem::dry, marked)).length, wet.length);
}

// A real file system that fills up.
TEST_F(TakeFixture, AFullDiskIsDetectedAndTheManifestWrittenBeforeSurvives)
{
    const auto mountPoint = root->get().getChildFile("small-disk");
    ASSERT_TRUE(mountPoint.createDirectory());
    // 256 KB shared by three stems of 6 bytes a frame is room for roughly 14500 frames each, about
    // 0.3 s. Mounting needs privileges, so without them the test is skipped rather than failed.
    if (::mount("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no permission to mount a tmpfs here";
    struct Unmount
    {
        juce::File at;
        // Runs when the test body is left, also by a failed ASSERT, and before TearDown destroys
        // the recorder. MNT_DETACH lets the unmount go through even if stems are still open.
        ~Unmount() { ::umount2(at.getFullPathName().toRawUTF8(), MNT_DETACH); }
    } unmount{mountPoint};

    folder = mountPoint.getChildFile("2025-03-02-riff-take01");
    ASSERT_TRUE(folder.createDirectory());
    auto manifest = firstTakeManifest({folder, "Riff", prefix, {}, {}, juce::Time::getCurrentTime(), rate, {}});
    ASSERT_TRUE(writeTakeManifest(manifest));
    const auto firstText = folder.getChildFile("take.json").loadFileAsString();

    begin();
    for (int k = 0; k < 3000 && recorder->getDroppedSamples() == 0; ++k)
    {
        feed();
        juce::Thread::sleep(1);
    }
    ASSERT_GT(recorder->getDroppedSamples(), 0) << "the full disk went unnoticed";

    // The disk is full: a new manifest cannot be written, and the old one stays whole.
    manifest.notes = juce::String::repeatedString("long notes ", 4000);
    // The notes come to 4000 * 11 = 44000 characters, too many to slip into some small remainder
    // of space.
    EXPECT_FALSE(writeTakeManifest(manifest));
    EXPECT_EQ(folder.getChildFile("take.json").loadFileAsString(), firstText);

    recorder->stop(false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return finished(log); }));
    ASSERT_EQ(log.reports.back().state, RecState::aborted);
    EXPECT_TRUE(log.reports.back().message.contains("disk is full")) << log.reports.back().message;
    const auto finalFolder = recorder->getTakeFolder();
    std::vector<juce::int64> headerBytes;
    for (const auto s : allStems)
    {
        const auto file = stem(s, finalFolder);
        const auto wav = readWav(file);
        ASSERT_EQ(wav.numChannels, 2) << stemRoleName(s);
        // Header and file agree: every stem has the same header and then exactly the samples it claims.
        headerBytes.push_back(file.getSize() - wav.length * 6);
        // What is left after 6 bytes per frame is the header, compared with the first stem's; a
        // partial frame at the end of one file would make it differ.
        EXPECT_EQ(headerBytes.back(), headerBytes.front()) << stemRoleName(s);
        // The smallest usual WAV header is 44 bytes: 12 for RIFF, 24 for the format chunk and 8
        // for the head of the data chunk.
        EXPECT_GE(headerBytes.back(), 44) << stemRoleName(s);
        for (juce::int64 i = 0; i < wav.length; i += 31)
            ASSERT_NEAR(wav.samples.getSample(0, int(i)), testing::rampValue(i, 0), 1.0e-6)
                << stemRoleName(s) << " " << i;
    }
}
} // namespace
} // namespace veltrane::recording
