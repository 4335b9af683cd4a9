// The editor's own uploader: built switched off, so approved takes stay on disk; switched on by a test, it sends
// them with the processor's client and account link.
#include "../recording/RecordingTestSupport.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/TakeManifest.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane::testing
{
namespace
{
// Runs a real processor and editor against a fake service, with one approved take on disk whose
// only stem is still to be sent. The tests reach the uploader through the editor's content, queue
// the approved takes by hand and pump the message loop so its work can run. The results are then
// read from the stored manifest or the service's model. The service address must be in the
// environment before the processor is built, and teardown takes things apart in reverse.
class EditorUploader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument overwrites an address already set in the environment.
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        processor = std::make_unique<VeltraneAudioProcessor>();
        editor = std::make_unique<VeltraneAudioProcessorEditor>(*processor);

        take.folder = recording::takesRoot().getChildFile("2026-01-01-riff-take01");
        take.folder.createDirectory();
        take.takeId = recording::newTakeId();
        take.title = "Riff";
        take.status = recording::takeStatusComplete;
        take.createdAt = "2026-01-01T10:00:00.000+00:00";
        take.uploadState = recording::TakeManifest::UploadState::approved;
        take.files = { { "dry", "riff-take01-dry.wav", false } };
        take.folder.getChildFile("riff-take01-dry.wav").replaceWithText("RIFF");
        ASSERT_TRUE(recording::writeTakeManifest(take));
    }

    void TearDown() override
    {
        // The editor was built on a reference to the processor, so it has to go first.
        editor.reset();
        processor.reset();
        take.folder.deleteRecursively();
        unsetenv("VELTRANE_API");
    }

    FakeService fake;
    std::unique_ptr<VeltraneAudioProcessor> processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor;
    recording::TakeManifest take;
};

TEST_F(EditorUploader, StaysOffSoApprovedTakesStayOnDisk)
{
    auto& uploader = editor->getContent()->takeUploader;
    EXPECT_FALSE(uploader.isAccepting());
    uploader.queueApprovedTakes();
    // Gives deferred work time to run; without it the zero request count would prove little.
    pumpMessagesFor(50);
    EXPECT_EQ(fake.requestCount(), 0u);
    EXPECT_TRUE(uploader.getTakeStatuses().empty());
    recording::TakeManifest stored;
    ASSERT_TRUE(recording::readTakeManifest(take.folder, stored));
    EXPECT_EQ(stored.uploadState, recording::TakeManifest::UploadState::approved);
    EXPECT_FALSE(stored.files[0].uploaded);
}

TEST_F(EditorUploader, SwitchedOnByATestItUploadsWithTheProcessorsAccount)
{
    const auto account = fake.model().account();
    // The expiry is in milliseconds, 3600000 ahead, so one hour from now.
    processor->deviceAuth.restoreAccount({ account.accessToken, account.refreshToken, account.email,
                                           juce::String(juce::Time::currentTimeMillis() + 3600000), "", "", "1" });
    auto& uploader = editor->getContent()->takeUploader;
    uploader.setAccepting(true);
    uploader.queueApprovedTakes();
    ASSERT_TRUE(pumpMessagesUntil([&] { return ! uploader.hasJob(); }));
    const auto stored = fake.model().take(take.takeId.toStdString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->completed);
    // The four bytes aren't a real WAV; the take has no trim, so the stem goes out unread and
    // unchanged.
    EXPECT_EQ(stored->files.at("dry"), "RIFF");
}
} // namespace
} // namespace veltrane::testing
