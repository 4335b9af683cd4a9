#pragma once

// An uploader switched on against the in-process fake service, a take library and a staging folder of its own, a
// device link with its own clock, and helpers that write small takes.

#include "../recording/RecordingTestSupport.h"
#include "recording/TakeManifest.h"
#include "recording/TakeUploader.h"
#include "service/api/ApiClient.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/MemoryCredentialBackend.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane::testing
{
struct StemSpec
{
    const char* role;
    juce::int64 samples = 4800;
    int channels = 2;
    double sampleRate = 48000.0;
};

// A take as written to its folder: the stems (WAV, or raw bytes for "video" and for broken files) and take.json.
struct TakeSetup
{
    juce::String folderName = "take";
    juce::String title = "Verse idea";
    juce::String createdAt = "2026-01-01T10:00:00.000+00:00";
    juce::String status = recording::takeStatusComplete;
    bool approved = true;
    std::vector<StemSpec> stems = { { "dry" }, { "wet" }, { "backing" } };
    double sampleRate = 48000.0;
};

// A file's bytes as the fake service records a body.
std::string fileBytes(const juce::File& file);

class UploadFixture : public ::testing::Test
{
public:
    juce::File stemFile(const recording::TakeManifest& manifest, const juce::String& role) const;

protected:
    static constexpr juce::int64 startMs = 1700000000000;

    void SetUp() override;
    void TearDown() override;

    // Writes the take and returns its manifest as stored; edit it and call rewrite() for anything special.
    recording::TakeManifest makeTake(const TakeSetup& setup = {});
    static void rewrite(const recording::TakeManifest& manifest);

    // Links the account with a token that lasts this long from the test clock's now.
    void linkAccount(juce::int64 lifetimeMs = 3600000);

    // Switches the uploader on, rebuilds the queue and waits until it has nothing left to do.
    void uploadAll();
    bool awaitSettled();
    std::vector<RecordedRequest> takeRequests() const; // everything but the device endpoints
    recording::TakeUploader::TakeStatus row(const juce::String& takeId) const;
    // The retry waits the uploader armed, unscaled, in order.
    std::vector<int> retryDelays;
    int retriesSeen = 0;
    int changes = 0;

    FakeService fake;
    std::shared_ptr<auth::MemoryCredentialBackend> store = std::make_shared<auth::MemoryCredentialBackend>();
    std::shared_ptr<auth::CredentialBackend> previousStore;
    api::ApiClient client;
    juce::int64 now = startMs;
    auth::DeviceAuth auth { client, [this] { return now; } };
    ScratchFolder library { "takes" };
    ScratchFolder staging { "pending-trim" };
    std::unique_ptr<recording::TakeUploader> uploader;
};
} // namespace veltrane::testing
