// The whole plug-in as a guitarist meets it, in one process: the processor with its editor, the fake service on
// 127.0.0.1, a temporary HOME, the real Secret Service on a private session bus (run-with-keyring.sh) and a private
// X screen for the link window. Link the account from the gear menu, take a preset from the web, save the tone,
// record a take with the sync marker, the count-in and a backing track from the service, review, trim, annotate and
// approve it, upload it through one 503 and one 401, then unlink.
#include "AudioDeviceThread.h"
#include "DesktopItems.h"
#include "ScenarioSupport.h"

#include "dialogs/LinkAccountModal.h"
#include "dialogs/LinkAccountTexts.h"
#include "dialogs/SaveToneTexts.h"
#include "editor/HeaderTexts.h"
#include "editor/SettingsMenu.h"
#include "editor/Utf8.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/BuiltInModels.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/TakeManifest.h"
#include "recording/TrimStaging.h"
#include "recording/ui/ClockFormat.h"
#include "recording/ui/RecordTexts.h"
#include "recording/ui/TakeReviewTexts.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/SecretServiceBackend.h"
#include "service/auth/StoredAccount.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"
#include "standalone/X11Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

namespace veltrane::testing
{
namespace
{
using recording::TakeManifest;
namespace recordtext = recording::ui::recordtext;
namespace reviewtext = recording::ui::reviewText;

const std::string presetJson = R"({"id": "p-7", "title": "Glass Pad", "preset_json": {"schema_version": 1,
    "amp": {"model": "clean_fender", "gain": 0.9, "master": 0.2},
    "effects": {"delay": {"on": true, "time_ms": 250}}}})";

juce::String text(const char* utf8Text) { return juce::String::fromUTF8(utf8Text); }

class GuitaristScenario : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        display = std::make_unique<VirtualDisplay>(1600, 1000);
        if (! display->isRunning())
            return;
        setenv("DISPLAY", display->name().c_str(), 1);
        ignoreXErrors();
    }

    void SetUp() override
    {
        ASSERT_TRUE(display->isRunning()) << "Xvfb did not start";
        ASSERT_STREQ(std::getenv("VELTRANE_KEYRING_SESSION"), "1")
            << "run this program through tests/support/run-with-keyring.sh";
        ASSERT_TRUE(auth::SecretServiceBackend::sessionBusAvailable());

        // Everything outside the process is private to this run before anything is built: the HOME and XDG folders
        // of the test main, the session bus and keyring of run-with-keyring.sh, the X screen above, and the service
        // address pointing at the fake on 127.0.0.1. That is the guarantee headless mode gives other tests, so here
        // headless mode is switched off, for the stored account, the preset poll and the release check it stops.
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        unsetenv("VELTRANE_HEADLESS");
        previousStore = auth::setCredentialBackend(std::make_shared<auth::SecretServiceBackend>());

        fake.model().pollIntervalMs = 50;
        fake.model().addTrack({ "bt-1", "Slow Blues in A", "House Band", "audio/wav", 120, true,
                                wavBytes(8.0, 440.0) });
        fake.model().queuePreset(presetJson);
        // A small real capture serves as every built-in amp model, so the wet stem comes out of a neural model.
        ASSERT_TRUE(builtInModelPath(0).getParentDirectory().createDirectory());
        for (int model = 0; model < builtInModelCount; ++model)
            ASSERT_TRUE(juce::File(VELTRANE_SHARED_DIR "/nam-models/wavenet.nam")
                            .copyFileTo(builtInModelPath(model)));

        processor = std::make_unique<VeltraneAudioProcessor>();
        processor->setPlayConfigDetails(2, 2, AudioDeviceThread::sampleRate, AudioDeviceThread::blockSize);
        processor->prepareToPlay(AudioDeviceThread::sampleRate, AudioDeviceThread::blockSize);
        editor.reset(dynamic_cast<VeltraneAudioProcessorEditor*>(processor->createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        content = editor->getContent();
        device = std::make_unique<AudioDeviceThread>(*processor);
    }

    void TearDown() override
    {
        linkCodeGate.open();
        device.reset();
        editor.reset();
        processor.reset();
        pumpPendingMessages();
        auth::setCredentialBackend(previousStore);
        setenv("VELTRANE_HEADLESS", "1", 1);
        unsetenv("VELTRANE_API");
    }

    static void click(juce::Button& button)
    {
        ASSERT_TRUE(button.isEnabled()) << button.getButtonText();
        button.triggerClick();
        pumpPendingMessages();
    }

    // Opens the gear menu from its header button and waits until it is on screen.
    juce::StringArray openGearMenu()
    {
        click(content->header.settingsButton);
        EXPECT_TRUE(pumpMessagesUntil([] { return ! openMenuItems().empty(); }, ceilingMs)) << "no gear menu";
        return openMenuTexts();
    }

    std::vector<RecordedRequest> requestsStartingWith(const std::string& method, const std::string& prefix) const
    {
        std::vector<RecordedRequest> found;
        for (const auto& request : fake.requests())
            if (request.method == method && request.path.rfind(prefix, 0) == 0)
                found.push_back(request);
        return found;
    }

    // Kept until the program ends: the framework holds its connection to the screen until it shuts down, after the
    // last test.
    static std::unique_ptr<VirtualDisplay> display;
    // Holds the link code's reply back until the link window's browser is the test's stand-in.
    Gate linkCodeGate;
    FakeService fake;
    std::shared_ptr<auth::CredentialBackend> previousStore;
    std::unique_ptr<VeltraneAudioProcessor> processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor;
    VeltraneEditorContent* content = nullptr;
    std::unique_ptr<AudioDeviceThread> device;
};

std::unique_ptr<VirtualDisplay> GuitaristScenario::display;

TEST_F(GuitaristScenario, LinksTakesAPresetSavesRecordsReviewsUploadsAndUnlinks)
{
    auto& header = content->header;
    const auto account = fake.model().account();

    // 1. The gear menu offers the link; its choice opens the link window, which shows the code, opens the link
    // page in the browser once, and turns to "Linked" when the page confirms the code.
    ASSERT_TRUE(pumpMessagesUntil([&] { return content->linkBanner.isVisible(); }, ceilingMs));
    EXPECT_FALSE(content->toneSummary.isVisible());
    fake.scriptHandler("POST", "/api/device/register", [this](const RecordedRequest& request) {
        linkCodeGate.wait();
        return fake.model().answer(request);
    });
    // The plug-in's menu: no debug items, and the link offered.
    EXPECT_EQ(openGearMenu(), juce::StringArray(text(settingstext::openPresets), text(settingstext::about),
                                                text(settingstext::credits), text(settingstext::linkAccount)));
    ASSERT_TRUE(chooseMenuItem(text(settingstext::linkAccount)));
    ASSERT_TRUE(pumpMessagesUntil([] { return openLinkDialog() != nullptr; }, ceilingMs));
    auto* link = openLinkDialog();
    ASSERT_NE(link, nullptr) << "the link window did not open";
    juce::StringArray browserCalls;
    link->startProgram = [&browserCalls](const juce::StringArray& command) {
        browserCalls.add(command.joinIntoString(" "));
        return true;
    };
    linkCodeGate.open();
    ASSERT_TRUE(pumpMessagesUntil([&] { return link->currentState == (int) auth::State::waitingForUser; },
                                  ceilingMs));
    EXPECT_EQ(link->titleLabel.getText(), text(ui::linktext::heading));
    EXPECT_EQ(link->codeLabel.getText(), juce::String(fake.model().userCode));
    EXPECT_EQ(link->statusLabel.getText(), text(ui::linktext::waiting));
    EXPECT_TRUE(link->copyCodeButton.isVisible() && link->cancelButton.isVisible());
    const auto linkPage = juce::String(fake.baseUrl()) + "/link?code=" + juce::String(fake.model().userCode);
    ASSERT_EQ(browserCalls, juce::StringArray("xdg-open " + linkPage));
    // The guitarist's browser opens the page, which confirms the code; it only ever goes to the fake.
    ASSERT_TRUE(linkPage.startsWith("http://127.0.0.1:"));
    EXPECT_TRUE(juce::URL(linkPage).readEntireTextStream().contains("Device linked"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return link->currentState == (int) auth::State::linked; }, ceilingMs));
    EXPECT_EQ(link->titleLabel.getText(), text(ui::linktext::linkedHeading));
    EXPECT_EQ(link->statusLabel.getText(), text(ui::linktext::linkedAs) + juce::String(account.email));
    EXPECT_TRUE(link->closeButton.isVisible());
    EXPECT_FALSE(link->cancelButton.isVisible());
    click(link->closeButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return openLinkDialog() == nullptr; }, ceilingMs));

    // Linked: the banner gives way to the tone summary, the menu offers the unlink, and the keyring holds the
    // account, as `secret-tool` sees it.
    ASSERT_TRUE(pumpMessagesUntil([&] { return ! content->linkBanner.isVisible(); }, ceilingMs));
    EXPECT_TRUE(content->toneSummary.isVisible());
    const auto unlinkItem = text(settingstext::linkedAs) + juce::String(account.email) + text(settingstext::unlink);
    EXPECT_TRUE(openGearMenu().contains(unlinkItem));
    EXPECT_TRUE(closeMenu());
    EXPECT_EQ(keyringLookup(auth::accountKey::accessToken), juce::String(account.accessToken));
    EXPECT_EQ(keyringLookup(auth::accountKey::refreshToken), juce::String(account.refreshToken));
    EXPECT_EQ(keyringLookup(auth::accountKey::linkedEmail), juce::String(account.email));
    EXPECT_EQ(keyringLookup(auth::accountKey::deviceId), juce::String(account.deviceId));

    // 2. The next preset poll brings the preset picked on the web: applied, and named in the header.
    ASSERT_TRUE(pumpMessagesUntil([&] { return header.presetNameLabel.getText() == "Glass Pad"; }, ceilingMs))
        << header.presetNameLabel.getText();
    EXPECT_NEAR(processor->parameters.getRawParameterValue(param::gain)->load(), 0.9f, 1.0e-6f);
    EXPECT_EQ(processor->getSourcePresetId(), "p-7");
    const auto polls = fake.requestsTo("GET", "/api/device/poll");
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().queryParam("device_id"), account.deviceId);
    EXPECT_EQ(polls.back().header("Authorization"), "Bearer " + account.accessToken);

    // 3. SAVE TONE: the dialog opens on the preset's name as a custom tone and sends the tone document.
    click(header.saveToneButton);
    auto& save = content->saveToneModal;
    ASSERT_TRUE(save.isVisible());
    EXPECT_EQ(save.nameEditor.getText(), "Glass Pad" + text(ui::savetonetext::customSuffix));
    save.descriptionEditor.setText("Clean verse tone", true);
    pumpPendingMessages();
    click(save.saveButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return save.statusText == text(ui::savetonetext::saved); }, ceilingMs))
        << save.statusText;
    EXPECT_FALSE(save.statusIsError);
    ASSERT_TRUE(pumpMessagesUntil([&] { return ! save.isVisible(); }, ceilingMs));
    EXPECT_EQ(header.presetNameLabel.getText(), "Glass Pad (Custom)");
    const auto tones = fake.model().savedTones();
    ASSERT_EQ(tones.size(), 1u);
    const auto tone = juce::JSON::parse(juce::String::fromUTF8(tones[0].c_str()));
    EXPECT_EQ(tone["title"].toString(), "Glass Pad (Custom)");
    EXPECT_EQ(tone["description"].toString(), "Clean verse tone");
    EXPECT_EQ(tone["visibility"].toString(), "private");
    EXPECT_EQ((int) tone["preset"]["schema_version"], 1);
    EXPECT_EQ(tone["preset"]["metadata"]["source_preset_id"].toString(), "p-7");
    EXPECT_NEAR((double) tone["preset"]["amp"]["gain"], 0.9, 1.0e-4);
    EXPECT_TRUE(tone["preset"]["effects"]["delay"]["on"]);
    const auto saves = fake.requestsTo("POST", "/api/presets/custom");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].header("Authorization"), "Bearer " + account.accessToken);

    // 4. A take: the input goes live from the header, the record dialog (its REC button is hidden in this build,
    // its click still opens it) lists the service's backing track, and the take starts with the sync marker, a
    // bar of count-in and that track.
    EXPECT_EQ(header.muteButton.getButtonText(), text(headertext::muted));
    click(header.muteButton);
    EXPECT_FALSE(processor->inputMute.muted.load());
    EXPECT_TRUE(pumpMessagesUntil([&] { return header.muteButton.getButtonText() == text(headertext::live); },
                                  ceilingMs));

    EXPECT_FALSE(header.recButton.isVisible());
    header.recButton.triggerClick();
    pumpPendingMessages();
    auto& record = content->recordModal;
    ASSERT_TRUE(record.isVisible());
    ASSERT_TRUE(pumpMessagesUntil([&] { return record.tracks.size() == 1; }, ceilingMs))
        << record.backingStatusLabel.getText();
    EXPECT_EQ(record.trackList.getModel()->getNumRows(), 1);
    record.trackList.selectRow(0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return record.backingState == recording::ui::BackingState::ready; },
                                  ceilingMs))
        << record.backingStatusLabel.getText();
    EXPECT_EQ(fake.requestsTo("GET", "/api/content/tracks/bt-1/download").size(), 1u);
    EXPECT_TRUE(record.backingStatusLabel.getText().endsWith("  (" + recording::formatClock(8.0) + ")"))
        << record.backingStatusLabel.getText();
    record.titleEditor.setText("Verse idea", true);
    EXPECT_TRUE(record.syncMarkerToggle.getToggleState());
    if (! record.clickToggle.getToggleState())
        click(record.clickToggle);
    record.tempoSlider.setValue(120.0, juce::sendNotificationSync);
    record.beatsBox.setSelectedId(4, juce::sendNotificationSync);
    record.countInBox.setSelectedId(2, juce::sendNotificationSync); // one bar
    pumpPendingMessages();
    EXPECT_EQ(record.recordButton.getButtonText(), text(recordtext::record));

    click(record.recordButton);
    ASSERT_EQ(processor->takeRecorder.getState(), recording::RecState::recording) << record.statusLabel.getText();
    EXPECT_EQ(record.statusLabel.getText(), text(recordtext::countingIn));
    EXPECT_EQ(record.recordButton.getButtonText(), text(recordtext::stop));
    EXPECT_FALSE(record.titleEditor.isEnabled());
    // The marker (1.7 s), the count-in bar (2 s at 120 bpm) and a little playing, then STOP. The big count-in
    // figure reads READY under the marker, the clicks left from the first click on, and nothing once bar 1 starts.
    const auto clockAtStart = record.clockLabel.getText();
    device->runSeconds(1.0);
    EXPECT_TRUE(pumpMessagesUntil(
        [&] { return record.clockLabel.getText() != clockAtStart && record.countInText == recordtext::ready; },
        ceilingMs))
        << record.countInText;
    device->runSeconds(1.0);
    EXPECT_TRUE(pumpMessagesUntil([&] { return record.countInText == "4"; }, ceilingMs)) << record.countInText;
    device->runSeconds(3.5);
    EXPECT_TRUE(pumpMessagesUntil([&] { return record.countInText.isEmpty(); }, ceilingMs)) << record.countInText;
    EXPECT_TRUE(pumpMessagesUntil(
        [&] { return header.recButton.getButtonText() == text(headertext::recording); }, ceilingMs));
    click(record.recordButton);
    ASSERT_TRUE(pumpMessagesUntil(
        [&] { return processor->takeRecorder.getState() == recording::RecState::idle; }, ceilingMs));
    pumpPendingMessages();
    EXPECT_TRUE(record.statusLabel.getText().startsWith("Take saved to ")) << record.statusLabel.getText();
    ASSERT_EQ(record.takes.size(), 1u);
    const auto recorded = record.takes[0];
    EXPECT_EQ(recorded.title, "Verse idea");
    EXPECT_EQ(recorded.status, recording::takeStatusComplete);
    EXPECT_EQ(recorded.backingTrackId, "bt-1");
    EXPECT_EQ(recorded.presetId, "p-7");
    ASSERT_TRUE(recorded.grid.has_value());
    EXPECT_DOUBLE_EQ(recorded.grid->bpm, 120.0);
    EXPECT_EQ(recorded.grid->countInBars, 1);
    EXPECT_NEAR(recorded.grid->gridStartSeconds, 1.7 + 2.0, 0.01);
    EXPECT_EQ(record.summaryLabel.getText(), "1 take is waiting for you to approve them.");

    // The stems on disk: the marker beeps open the backing stem, the wet stem carries the played tone.
    std::map<juce::String, juce::File> stems;
    for (const auto& entry : recorded.files)
        if (const auto file = recording::takeFile(recorded, entry); file && file->existsAsFile())
            stems[entry.role] = *file;
    ASSERT_EQ(stems.size(), 3u) << "dry, wet and backing";
    const auto backingStem = readSamples(fileBytes(stems["backing"]));
    const auto dryStem = readSamples(fileBytes(stems["dry"]));
    const auto wetStem = readSamples(fileBytes(stems["wet"]));
    ASSERT_GT(backingStem.getNumSamples(), 48000 * 5);
    EXPECT_GT(rmsBetween(backingStem, 0.02, 0.13), 0.05f) << "first sync beep";
    EXPECT_LT(rmsBetween(backingStem, 0.2, 0.55), 0.01f) << "gap between the beeps";
    EXPECT_LT(rmsBetween(backingStem, 1.75, 3.65), 0.01f) << "the count-in, before the backing track";
    EXPECT_GT(rmsBetween(backingStem, 3.75, 5.0), 0.05f) << "the backing track from bar 1";
    EXPECT_GT(rmsBetween(dryStem, 0.5, 5.0), 0.1f) << "the live input";
    EXPECT_GT(rmsBetween(wetStem, 0.5, 5.0), 0.001f) << "the amp's output";

    // 5. Review: the dialog opens on the take with the count-in end as its in point; the guitarist sets an out
    // point, retitles and annotates it, and approves it.
    auto& uploader = content->takeUploader;
    const auto staging = juce::File(temporaryHome()).getChildFile("staging");
    uploader.retryDelayScale = 0.001;
    uploader.takesRootFolder = [] { return recording::takesRoot(); };
    uploader.stagingRootFolder = [staging] { return staging; };
    uploader.setAccepting(true);
    // What the record dialog shows at every change of the uploader: its summary line and the file rows' notes.
    juce::StringArray summaries, fileNotes;
    const auto showRows = uploader.onChanged;
    uploader.onChanged = [&] {
        showRows();
        summaries.addIfNotAlreadyThere(record.summaryLabel.getText());
        for (const auto& row : uploader.getTakeStatuses())
            for (const auto& file : row.files)
                if (file.message.isNotEmpty())
                    fileNotes.addIfNotAlreadyThere(file.role + ": " + file.message);
    };

    std::atomic<int> uploadUrlCalls { 0 }, commitCalls { 0 };
    fake.scriptHandler("POST", "/api/content/takes/*/files/upload-url", [&](const RecordedRequest& request) {
        return ++uploadUrlCalls == 1 ? Reply::json(503, R"({"error":"busy"})") : fake.model().answer(request);
    });
    fake.scriptHandler("POST", "/api/content/takes/*/files/commit", [&](const RecordedRequest& request) {
        return ++commitCalls == 1 ? Reply::json(401, R"({"error":"token_expired"})") : fake.model().answer(request);
    });

    record.takeList.selectRow(0);
    pumpPendingMessages();
    click(record.reviewButton);
    auto& review = content->takeReview;
    ASSERT_TRUE(review.isVisible());
    EXPECT_EQ(review.take.takeId, recorded.takeId);
    EXPECT_EQ(review.titleEditor.getText(), "Verse idea");
    EXPECT_NEAR(review.trimIn, recorded.grid->gridStartSeconds, 0.01);
    EXPECT_TRUE(review.approveButton.isEnabled());
    EXPECT_EQ(review.approveButton.getButtonText(), text(reviewtext::approve));

    review.beginScrub();
    review.scrubTo(5.0);
    review.endScrub(5.0);
    click(review.setOutButton);
    EXPECT_DOUBLE_EQ(review.trimOut, 5.0);
    review.titleEditor.setText("Verse idea, take 1", true);
    review.notesEditor.setText("best chorus", true);
    pumpPendingMessages();
    click(review.approveButton);
    EXPECT_EQ(review.statusLabel.getText(), "Queued Verse idea, take 1 for upload.");
    EXPECT_EQ(review.approveButton.getButtonText(), text(reviewtext::queued));
    EXPECT_FALSE(review.approveButton.isEnabled());

    TakeManifest approved;
    ASSERT_TRUE(recording::readTakeManifest(recorded.folder, approved));
    EXPECT_EQ(approved.uploadState, TakeManifest::UploadState::approved);
    EXPECT_EQ(approved.title, "Verse idea, take 1");
    EXPECT_EQ(approved.notes, "best chorus");
    ASSERT_TRUE(approved.trim.has_value());
    EXPECT_NEAR(approved.trim->startSeconds, recorded.grid->gridStartSeconds, 0.01);
    EXPECT_DOUBLE_EQ(approved.trim->endSeconds, 5.0);

    // 6. The upload runs while the guitarist closes the review: one 503 retried, one 401 answered by a token
    // refresh, and the take ends complete on the service with the trimmed copies of every stem.
    click(review.closeButton);
    EXPECT_FALSE(review.isVisible());
    ASSERT_TRUE(pumpMessagesUntil(
        [&] {
            const auto stored = fake.model().take(recorded.takeId.toStdString());
            return stored && stored->completed && ! uploader.hasJob();
        },
        ceilingMs))
        << uploader.getStatusText();
    pumpPendingMessages();
    EXPECT_EQ(uploader.getStatus(), recording::TakeUploader::Status::idle) << uploader.getStatusText();
    EXPECT_EQ(uploadUrlCalls.load(), 4) << "one 503, then one address per stem";
    EXPECT_EQ(commitCalls.load(), 4) << "one 401, then one commit per stem";

    const auto refreshed = fake.model().account();
    EXPECT_NE(refreshed.accessToken, account.accessToken);
    const auto refreshes = fake.requestsTo("POST", "/api/device/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // In the log: the refused commit with the first token, the refresh, then the same commit with the new one.
    juce::StringArray sequence;
    for (const auto& request : fake.requests())
        if (request.path.find("/files/commit") != std::string::npos || request.path == "/api/device/refresh")
            sequence.add(juce::String(request.path.substr(request.path.rfind('/') + 1)) + " "
                         + juce::String(request.header("Authorization")));
    const auto firstBearer = "Bearer " + juce::String(account.accessToken);
    const auto newBearer = "Bearer " + juce::String(refreshed.accessToken);
    EXPECT_EQ(sequence, juce::StringArray("commit " + firstBearer, "refresh ", "commit " + newBearer,
                                          "commit " + newBearer, "commit " + newBearer))
        << sequence.joinIntoString(" | ");
    const auto takeRequests = requestsStartingWith("POST", "/api/content/takes/");
    ASSERT_FALSE(takeRequests.empty());
    EXPECT_EQ(takeRequests.back().path, "/api/content/takes/" + recorded.takeId.toStdString() + "/complete");
    EXPECT_EQ(takeRequests.back().header("Authorization"), newBearer.toStdString());
    EXPECT_EQ(keyringLookup(auth::accountKey::accessToken), juce::String(refreshed.accessToken));
    EXPECT_EQ(keyringLookup(auth::accountKey::refreshToken), juce::String(refreshed.refreshToken));
    EXPECT_TRUE(fake.violations().empty()) << fake.violations().front();
    EXPECT_TRUE(summaries.contains(juce::String::fromUTF8("Uploading Verse idea, take 1\xe2\x80\xa6")))
        << summaries.joinIntoString(" | ");
    EXPECT_TRUE(fileNotes.contains(juce::String::fromUTF8("dry: Content storage is unavailable \xe2\x80\x94 will retry.")))
        << fileNotes.joinIntoString(" | ");

    const auto stored = fake.model().take(recorded.takeId.toStdString());
    ASSERT_TRUE(stored.has_value());
    const auto takeRecord = juce::JSON::parse(juce::String::fromUTF8(stored->record.c_str()));
    EXPECT_EQ(takeRecord["title"].toString(), "Verse idea, take 1") << stored->record;
    EXPECT_EQ(takeRecord["notes"].toString(), "best chorus") << stored->record;

    // What was sent is the trimmed copy of each stem: the very bytes an independent staging of the same trim
    // writes, and, sample for sample, the stem on disk between the in and the out point.
    const auto check = juce::File(temporaryHome()).getChildFile("expected-staging");
    const auto expected = recording::stageTrimmedStems(approved, check, approved.trim->startSeconds,
                                                       approved.trim->endSeconds);
    ASSERT_TRUE(expected.failure.isEmpty()) << expected.failure;
    ASSERT_EQ(stored->files.size(), 3u);
    for (const auto& [role, stem] : stems)
    {
        SCOPED_TRACE(role.toStdString());
        const auto sent = stored->files.find(role.toStdString());
        ASSERT_NE(sent, stored->files.end());
        const auto copy = expected.roles.indexOf(role);
        ASSERT_GE(copy, 0);
        EXPECT_TRUE(sent->second == fileBytes(juce::File(expected.paths[copy]))) << "not the trimmed copy";

        const auto original = fileBytes(stem);
        auto reader = wavReader(original);
        ASSERT_NE(reader, nullptr);
        const auto range = recording::trimSampleRange(approved.trim->startSeconds, approved.trim->endSeconds,
                                                      reader->sampleRate, reader->lengthInSamples);
        ASSERT_TRUE(range.has_value());
        const auto want = readSamples(original, range->begin, range->end - range->begin);
        const auto got = readSamples(sent->second);
        ASSERT_EQ(got.getNumSamples(), want.getNumSamples());
        ASSERT_EQ(got.getNumChannels(), want.getNumChannels());
        int differing = 0;
        float largest = 0.0f;
        for (int ch = 0; ch < want.getNumChannels(); ++ch)
            for (int i = 0; i < want.getNumSamples(); ++i)
                if (got.getSample(ch, i) != want.getSample(ch, i))
                {
                    ++differing;
                    largest = std::max(largest, std::abs(got.getSample(ch, i) - want.getSample(ch, i)));
                }
        EXPECT_EQ(differing, 0) << "largest difference " << largest * 8388608.0f << " LSB of 24 bits";
    }
    EXPECT_FALSE(staging.getChildFile(recorded.takeId).exists()) << "the staged copies are removed";

    // On disk every stem is marked uploaded, and the record dialog says so.
    TakeManifest uploaded;
    ASSERT_TRUE(recording::readTakeManifest(recorded.folder, uploaded));
    for (const auto& entry : uploaded.files)
        EXPECT_TRUE(entry.uploaded) << entry.role;
    // The uploader keeps the finished take's row, so the summary line reads "Waiting." rather than "Everything
    // approved has uploaded."; the take's chips say what happened.
    record.refreshTakes();
    EXPECT_EQ(record.summaryLabel.getText(), text(recordtext::waiting));
    const auto rows = uploader.getTakeStatuses();
    ASSERT_EQ(rows.size(), 1u);
    for (const auto& file : rows[0].files)
        EXPECT_EQ(file.state, recording::TakeUploader::FileState::uploaded) << file.role;
    uploader.onChanged = showRows;
    click(record.closeButton);
    EXPECT_FALSE(record.isVisible());

    // 7. Unlink from the gear menu: the account is gone from the plug-in and from the keyring.
    openGearMenu();
    ASSERT_TRUE(chooseMenuItem(unlinkItem));
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::idle);
    ASSERT_TRUE(pumpMessagesUntil([&] { return content->linkBanner.isVisible(); }, ceilingMs));
    EXPECT_FALSE(content->toneSummary.isVisible());
    EXPECT_TRUE(openGearMenu().contains(text(settingstext::linkAccount)));
    EXPECT_TRUE(closeMenu());
    for (const auto* key : auth::accountKey::all)
        EXPECT_EQ(keyringLookup(key), "") << key;
    const auto after = auth::StoredAccount::load();
    EXPECT_TRUE(after.accessToken.isEmpty() && after.refreshToken.isEmpty());
}
} // namespace
} // namespace veltrane::testing
