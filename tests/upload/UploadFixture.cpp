/*
 * Builds the surroundings each upload test runs in and takes them down again. SetUp points the API
 * address at the fake service, swaps in a memory credential store and creates the uploader with
 * folder callbacks into the scratch folders. A test then writes takes with makeTake, supplies a
 * token with linkAccount, and runs the queue with uploadAll until it settles. Results are read
 * from the fake's request log, from take.json and from the uploader's status rows. The uploader
 * exists only between SetUp and TearDown.
 */
#include "UploadFixture.h"

#include <cstdlib>

namespace veltrane::testing
{
std::string fileBytes(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    // The length is passed explicitly, so zero bytes in audio data don't cut the string short.
    return { static_cast<const char*>(data.getData()), data.getSize() };
}

void UploadFixture::SetUp()
{
    setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
    // The call returns the backend it replaces; TearDown puts that one back so later tests don't
    // inherit this store.
    previousStore = auth::setCredentialBackend(store);
    uploader = std::make_unique<recording::TakeUploader>(client, auth);
    uploader->retryDelayScale = 0.001;
    uploader->takesRootFolder = [this] { return library.get(); };
    uploader->stagingRootFolder = [this] { return staging.get(); };
    uploader->onChanged = [this] {
        ++changes;
        // Several change notices can arrive for one retry, so a delay is recorded only when the
        // count has risen. Counts of 0, 1, 1, 0, 1 record two delays: the drop to 0 is remembered
        // too, which lets the next rise count.
        if (uploader->getRetries() > retriesSeen)
            retryDelays.push_back(uploader->getLastRetryDelayMs());
        retriesSeen = uploader->getRetries();
    };
}

void UploadFixture::TearDown()
{
    uploader.reset();
    // Replies still on their way find no uploader and change nothing.
    pumpMessagesFor(20);
    // The message is built only when the check fails, so front() isn't reached on an empty list.
    EXPECT_TRUE(fake.violations().empty()) << fake.violations().front();
    auth::setCredentialBackend(previousStore);
    unsetenv("VELTRANE_API");
}

recording::TakeManifest UploadFixture::makeTake(const TakeSetup& setup)
{
    recording::TakeManifest m;
    m.folder = library.get().getChildFile(setup.folderName);
    m.folder.createDirectory();
    m.takeId = recording::newTakeId();
    m.title = setup.title;
    m.slug = setup.folderName;
    m.status = setup.status;
    m.createdAt = setup.createdAt;
    m.sampleRate = setup.sampleRate;
    m.uploadState = setup.approved ? recording::TakeManifest::UploadState::approved
                                  : recording::TakeManifest::UploadState::notApproved;
    juce::Random random(42);
    for (const auto& stem : setup.stems)
    {
        const juce::String role(stem.role);
        const auto name = setup.folderName + "-" + role + (role == "video" ? ".mov" : ".wav");
        const auto file = m.folder.getChildFile(name);
        // Zero channels asks for a stem that has a .wav name but holds plain text.
        if (role == "video" || stem.channels == 0)
        {
            file.replaceWithText("not a wav file " + role);
        }
        else
        {
            juce::WavAudioFormat wav;
            // The writer owns the stream and completes the WAV header when it is destroyed at the
            // end of this block, before the manifest is written.
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(new juce::FileOutputStream(file), stem.sampleRate,
                                    static_cast<unsigned int>(stem.channels), 24, {}, 0));
            juce::AudioBuffer<float> samples(stem.channels, static_cast<int>(stem.samples));
            for (int c = 0; c < stem.channels; ++c)
                for (int i = 0; i < samples.getNumSamples(); ++i)
                    samples.setSample(c, i, rampValue(i, c));
            writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
        }
        m.files.push_back({ role, name, false });
    }
    rewrite(m);
    return m;
}

void UploadFixture::rewrite(const recording::TakeManifest& manifest)
{
    ASSERT_TRUE(recording::writeTakeManifest(manifest));
}

juce::File UploadFixture::stemFile(const recording::TakeManifest& manifest, const juce::String& role) const
{
    for (const auto& entry : manifest.files)
        if (entry.role == role)
            return manifest.folder.getChildFile(entry.file);
    return {};
}

void UploadFixture::linkAccount(juce::int64 lifetimeMs)
{
    const auto account = fake.model().account();
    // The expiry is an absolute time in milliseconds: 1700000000000 plus the default 3600000 gives
    // 1700003600000.
    auth.restoreAccount({ account.accessToken, account.refreshToken, account.email,
                          juce::String(now + lifetimeMs), account.betaStatus, account.deviceId, "1" });
}

bool UploadFixture::awaitSettled()
{
    // A running timer counts as unsettled, so the wait doesn't end between a failed attempt and
    // its retry.
    return pumpMessagesUntil([this] { return ! uploader->hasJob() && ! uploader->isTimerRunning(); });
}

void UploadFixture::uploadAll()
{
    // Accepting has to be on before the queue is built; queueing while it is off sends nothing.
    uploader->setAccepting(true);
    uploader->queueApprovedTakes();
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(awaitSettled());
}

std::vector<RecordedRequest> UploadFixture::takeRequests() const
{
    std::vector<RecordedRequest> out;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    for (const auto& r : fake.requests())
        if (r.path.rfind("/api/device/", 0) != 0)
            out.push_back(r);
    return out;
}

recording::TakeUploader::TakeStatus UploadFixture::row(const juce::String& takeId) const
{
    for (const auto& r : uploader->getTakeStatuses())
        if (r.takeId == takeId)
            return r;
    // This failure doesn't stop the test; the caller goes on with a default row.
    ADD_FAILURE() << "no row for " << takeId;
    return {};
}
} // namespace veltrane::testing
