// Trimmed copies of the stems: the kept range in samples, the copies' format and length, and every way staging falls
// back to the whole take with a note.
#include "UploadFixture.h"

#include "recording/TrimStaging.h"

namespace veltrane::testing
{
namespace
{
using recording::trimSampleRange;

// Follows a trim from seconds to samples, then to cut copies of the stems, then through a whole
// upload. The range arithmetic is tested alone; stageTrimmedStems() is tested on WAV files and
// returns roles and paths side by side, the kept seconds, and a failure text that is empty on
// success. The copies lie in a folder named after the take id. That folder goes when the job
// finishes or the uploader is switched off, but stays when the uploader is blocked.
struct RangeCase
{
    const char* name;
    // In and out are seconds. An out of 0 or less means up to the end of the shortest stem.
    double in, out, rate;
    // Length in samples of the shortest stem, which caps the end of the range.
    juce::int64 shortest;
    // The end is exclusive: keeping one sample from the start gives 0 and 1.
    juce::int64 begin, end; // end 0: nothing kept
};

TEST(TrimRange, SecondsToSamples)
{
    // Seconds times rate, rounded: 1.5 * 48000 = 72000, and 1.00002 * 48000 = 48000.96 becomes
    // 48001. Exactly half a sample becomes 1. An out of 60 s would be 2880000 and is cut to the
    // 96000 samples there are.
    const RangeCase cases[] = {
        { "from 1.5 s to the end", 1.5, 0.0, 48000.0, 480000, 72000, 480000 },
        { "nearest sample, halves away from zero", 1.00002, 0.0, 48000.0, 480000, 48001, 480000 },
        { "half a sample", 0.5 / 48000.0, 0.0, 48000.0, 100, 1, 100 },
        { "negative in point is 0", -2.0, 1.0, 48000.0, 480000, 0, 48000 },
        { "out past the end is clamped", 1.0, 60.0, 48000.0, 96000, 48000, 96000 },
        { "negative out keeps the rest", 0.25, -1.0, 44100.0, 44100, 11025, 44100 },
        { "in past the end keeps nothing", 3.0, 0.0, 48000.0, 96000, 0, 0 },
        { "out at the in point keeps nothing", 1.0, 1.0, 48000.0, 96000, 0, 0 },
        { "out before the in point keeps nothing", 1.0, 0.5, 48000.0, 96000, 0, 0 },
        { "one sample kept", 0.0, 1.0 / 48000.0, 48000.0, 96000, 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto range = trimSampleRange(c.in, c.out, c.rate, c.shortest);
        // A kept range holds at least one sample, so its exclusive end is 1 or more and 0 is free
        // to mean "no range".
        if (c.end == 0)
            EXPECT_FALSE(range.has_value());
        else
        {
            ASSERT_TRUE(range.has_value());
            EXPECT_EQ(range->begin, c.begin);
            EXPECT_EQ(range->end, c.end);
        }
    }
}

TEST_F(UploadFixture, CopiesAreCutOnTheShortestStemAndKeepTheStemsFormat)
{
    TakeSetup setup;
    setup.sampleRate = 44100.0;
    // The lengths differ on purpose. The backing stem is the shortest, so its 88000 samples end
    // the range for the other two as well, and the copies stay equally long.
    setup.stems = { { "dry", 88200, 1, 44100.0 }, { "wet", 90000, 2, 44100.0 }, { "backing", 88000, 2, 44100.0 } };
    auto take = makeTake(setup);
    take.trim = recording::TakeManifest::Trim { 0.5, 0.0 };
    rewrite(take);

    // What an earlier attempt left behind goes first.
    const auto leftover = staging.get().getChildFile(take.takeId).getChildFile("old-leftover.wav");
    // Creates the take's staging folder along with the file, so staging starts with a folder that
    // is already there.
    leftover.create();

    // The in point is 0.5 * 44100 = sample 22050.
    const auto staged = recording::stageTrimmedStems(take, staging.get(), 0.5, 0.0);
    ASSERT_TRUE(staged.failure.isEmpty()) << staged.failure;
    EXPECT_FALSE(leftover.exists());
    EXPECT_EQ(staged.roles.joinIntoString(","), "dry,wet,backing");
    EXPECT_DOUBLE_EQ(staged.startSeconds, 0.5);
    // The open end of 0.0 comes back as the real one: 88000 / 44100, about 1.995 s.
    EXPECT_DOUBLE_EQ(staged.endSeconds, 88000.0 / 44100.0);
    // In the order of the staged roles: dry is mono, wet and backing are stereo.
    const int channels[] = { 1, 2, 2 };
    for (int i = 0; i < staged.paths.size(); ++i)
    {
        SCOPED_TRACE(staged.roles[i]);
        const juce::File copy(staged.paths[i]);
        EXPECT_EQ(copy.getParentDirectory(), staging.get().getChildFile(take.takeId));
        // The copy keeps its stem's file name; only the folder differs.
        EXPECT_EQ(copy.getFileName(), stemFile(take, staged.roles[i]).getFileName());
        const auto contents = readWav(copy);
        EXPECT_EQ(contents.numChannels, channels[i]);
        EXPECT_EQ(contents.bitsPerSample, 24);
        EXPECT_EQ(contents.length, 88000 - 22050);
        // Stops before the sample reads below, which would index an empty buffer.
        ASSERT_GT(contents.length, 0);
        // The first sample of the copy is sample 22050 of the stem.
        EXPECT_NEAR(contents.samples.getSample(0, 0), rampValue(22050, 0), 1.0e-6);
        // The range ends before sample 88000, so the last one kept is 87999.
        EXPECT_NEAR(contents.samples.getSample(0, int(contents.length) - 1), rampValue(87999, 0), 1.0e-6);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(staged.paths[1])), true));
    // The format deletes the stream itself when it can't open it, so a null reader leaves nothing
    // to free.
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
}

// Every 24-bit code of a stem, read back as integers.
std::vector<int> integerSamples(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    // An unreadable file gives an empty list, which the caller's size check then catches.
    if (reader == nullptr)
        return {};
    std::vector<int> samples(static_cast<std::size_t>(reader->lengthInSamples));
    // One pointer for one channel: only the first channel is read, even from a stereo file.
    int* channels[] = { samples.data(), nullptr };
    // Reading into ints avoids float conversion. The 24-bit codes arrive in the upper bits of each
    // int, the same layout the test writes.
    reader->read(channels, 1, 0, static_cast<int>(reader->lengthInSamples), true);
    return samples;
}

TEST_F(UploadFixture, CopiesHoldTheStemsSamplesBitForBit)
{
    // Codes in the upper half of the 24-bit range, which a trip through floats moves down by one step.
    auto take = makeTake();
    const auto stem = stemFile(take, "wet");
    constexpr int length = 4800;
    // A JUCE file output stream appends to an existing file, so the fixture's stem has to be
    // deleted first.
    ASSERT_TRUE(stem.deleteFile());
    {
        // The inner scope destroys the writer at its end, which completes the header and closes
        // the file before staging opens it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(stem), 48000.0, 1, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        std::vector<int> codes(length);
        // The codes run from 4194304 to 4194304 + 4799 * 811 = 8086293, below the 24-bit maximum
        // of 8388607, and still fit an int after the shift by 256. Each sample differs from its
        // neighbour, so a copy that starts one sample off is noticed.
        for (int i = 0; i < length; ++i)
            codes[static_cast<std::size_t>(i)] = (4194304 + i * 811) * 256; // left-justified
        // The writer expects a list of channel pointers that ends in null.
        const int* channels[] = { codes.data(), nullptr };
        ASSERT_TRUE(writer->write(channels, length));
    }
    // The range is 0.01 * 48000 = 480 up to 0.09 * 48000 = 4320, which gives 3840 samples. It
    // comes from the arguments; no trim is set on the manifest here.
    const auto staged = recording::stageTrimmedStems(take, staging.get(), 0.01, 0.09);
    ASSERT_TRUE(staged.failure.isEmpty()) << staged.failure;
    const auto copy = integerSamples(juce::File(staged.paths[staged.roles.indexOf("wet")]));
    const auto original = integerSamples(stem);
    ASSERT_EQ(copy.size(), 3840u);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), original.begin() + 480));
}

TEST_F(UploadFixture, OnlyStemsNotYetUploadedAreCopied)
{
    auto take = makeTake();
    // The first file is the dry stem, which must then be missing from the staged roles.
    take.files[0].uploaded = true;
    const auto staged = recording::stageTrimmedStems(take, staging.get(), 0.01, 0.05);
    ASSERT_TRUE(staged.failure.isEmpty()) << staged.failure;
    EXPECT_EQ(staged.roles.joinIntoString(","), "wet,backing");
    // (0.05 - 0.01) * 48000 = 1920 samples.
    EXPECT_EQ(readWav(juce::File(staged.paths[0])).length, 1920);
}

struct FallbackCase
{
    const char* name;
    // Gets the fixture as well as the manifest, because some rows damage stem files on disk and
    // others change only the manifest in memory.
    std::function<void(UploadFixture&, recording::TakeManifest&)> edit;
    double in, out;
    // A clause without capital or full stop, since the uploader puts it into a longer note.
    const char* reason;
};

TEST_F(UploadFixture, StagingFallsBackWithTheReason)
{
    const FallbackCase cases[] = {
        { "no sample rate", [](auto&, auto& m) { m.sampleRate = 0.0; }, 0.01, 0.0, "the trim didn't keep any audio" },
        { "in past the end", [](auto&, auto&) {}, 5.0, 0.0, "the trim didn't keep any audio" },
        { "out before in", [](auto&, auto&) {}, 0.05, 0.02, "the trim didn't keep any audio" },
        { "a deleted stem", [](auto& f, auto& m) { f.stemFile(m, "backing").deleteFile(); }, 0.01, 0.0,
          "the trim didn't keep any audio" },
        { "a stem that is no audio",
          [](auto& f, auto& m) { f.stemFile(m, "wet").replaceWithText("junk"); }, 0.01, 0.0,
          "the trim didn't keep any audio" },
        { "all stems already uploaded",
          [](auto&, auto& m) {
              // With no stem left to copy, staging reports a failure rather than success with an
              // empty list.
              for (auto& e : m.files)
                  e.uploaded = true;
          },
          0.01, 0.0, "the trim didn't keep any audio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row damages its own take, so a deleted or overwritten stem doesn't carry over.
        auto take = makeTake();
        c.edit(*this, take);
        const auto staged = recording::stageTrimmedStems(take, staging.get(), c.in, c.out);
        EXPECT_EQ(staged.failure, c.reason);
    }

}

TEST_F(UploadFixture, ATrimmedTakeSendsItsCopiesAndCleansUp)
{
    linkAccount();
    TakeSetup setup;
    // 9600 samples are 0.2 s at 48000, so the trim from 0.05 to 0.15 keeps samples 2400 to 7200.
    setup.stems = { { "dry", 9600 }, { "wet", 9600 } };
    auto take = makeTake(setup);
    take.trim = recording::TakeManifest::Trim { 0.05, 0.15 };
    take.grid = recording::TakeManifest::Grid { 120.0, 4, 1, 0.5, false };
    rewrite(take);

    bool stagedWhileSending = false;
    // Looks at the staging folder at the moment a stem arrives, then lets the model answer so the
    // upload carries on. It proves that the copies exist while they are being sent.
    fake.scriptHandler("PUT", "/upload/*/*", [&](const RecordedRequest& r) {
        stagedWhileSending = staging.get().getChildFile(take.takeId).isDirectory();
        return fake.model().answer(r);
    });
    uploadAll();

    const auto stored = fake.model().take(take.takeId.toStdString());
    ASSERT_TRUE(stored && stored->completed);
    const auto record = juce::JSON::parse(juce::String(stored->record));
    EXPECT_EQ(juce::JSON::toString(record["trim"], true),
              "{\"start_seconds\": 0.05, \"end_seconds\": 0.15, \"applied\": true}");
    // The grid start of 0.5 less the staged start of 0.05; the tolerance absorbs floating-point
    // error in the subtraction.
    EXPECT_NEAR(double(record["grid"]["grid_start_seconds"]), 0.45, 1e-12);
    EXPECT_TRUE(stagedWhileSending);
    EXPECT_FALSE(staging.get().getChildFile(take.takeId).exists()) << "the copies go with the job";

    // The bytes sent are a WAV of the kept 4800 samples, not the stem.
    juce::MemoryBlock sent(stored->files.at("dry").data(), stored->files.at("dry").size());
    juce::WavAudioFormat wav;
    // The stream reads the block in place without copying it, so the block must outlive the
    // reader.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(sent, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 4800);
    EXPECT_TRUE(row(take.takeId).lastError.isEmpty());
}

TEST_F(UploadFixture, FallbacksUploadTheWholeTakeWithANote)
{
    linkAccount();
    TakeSetup setup;
    setup.folderName = "with-video";
    // The video keeps the whole take from being trimmed, the dry stem included, although the trim
    // itself is usable.
    setup.stems = { { "dry" }, { "video" } };
    auto video = makeTake(setup);
    video.trim = recording::TakeManifest::Trim { 0.01, 0.0 };
    rewrite(video);

    setup.folderName = "trim-too-late";
    setup.createdAt = "2026-03-01T00:00:00.000+00:00";
    setup.stems = { { "dry" } };
    auto empty = makeTake(setup);
    // Ten seconds lies past the end of the stem, so the range is empty.
    empty.trim = recording::TakeManifest::Trim { 10.0, 0.0 };
    rewrite(empty);

    uploadAll();
    EXPECT_EQ(row(video.takeId).lastError,
              juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 video trimming isn't available in this build."));
    EXPECT_EQ(row(empty.takeId).lastError,
              juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 the trim didn't keep any audio."));
    for (const auto* id : { &video.takeId, &empty.takeId })
    {
        const auto stored = fake.model().take(id->toStdString());
        ASSERT_TRUE(stored && stored->completed);
        // The manifest's trim is still sent, marked as not applied, because the stems hold the
        // full length.
        EXPECT_EQ(juce::JSON::parse(juce::String(stored->record))["trim"]["applied"], juce::var(false));
        EXPECT_FALSE(staging.get().getChildFile(*id).exists());
    }
    EXPECT_EQ(fake.model().take(video.takeId.toStdString())->files.at("dry"),
              fileBytes(stemFile(video, "dry")));

}

TEST_F(UploadFixture, AJobDroppedWhileStagedKeepsItsCopiesUntilTheTakeIsStagedAgain)
{
    linkAccount();
    TakeSetup setup;
    setup.stems = { { "dry" } };
    auto take = makeTake(setup);
    take.trim = recording::TakeManifest::Trim { 0.01, 0.0 };
    rewrite(take);
    // A 404 without an error code blocks the uploader instead of failing the take, so the job is
    // dropped after its copies were made.
    fake.script("POST", "/api/content/takes", Reply::empty(404));
    uploadAll();
    EXPECT_EQ(uploader->getStatus(), recording::TakeUploader::Status::blocked);
    EXPECT_TRUE(staging.get().getChildFile(take.takeId).isDirectory());

    fake.clearScripts();
    uploader->retryUploads();
    ASSERT_TRUE(awaitSettled());
    EXPECT_TRUE(fake.model().take(take.takeId.toStdString())->completed);
    // The retry stages the take again, and finishing that job removes the folder.
    EXPECT_FALSE(staging.get().getChildFile(take.takeId).exists());

    // Switching off removes the copies of the job under way.
    auto second = makeTake(TakeSetup { "second" });
    second.trim = recording::TakeManifest::Trim { 0.01, 0.0 };
    rewrite(second);
    // The unanswered create request keeps the job under way until the test switches the uploader
    // off.
    fake.script("POST", "/api/content/takes", Reply::hang());
    uploader->queueApprovedTakes();
    // No messages are pumped in between, so the copies have to be made within queueApprovedTakes()
    // itself.
    EXPECT_TRUE(staging.get().getChildFile(second.takeId).isDirectory());
    uploader->setAccepting(false);
    EXPECT_FALSE(staging.get().getChildFile(second.takeId).exists());
    // The uploader goes before the held request is released, so a late reply finds no uploader to
    // act on.
    uploader.reset();
    fake.releaseHangs();
}
} // namespace
} // namespace veltrane::testing
