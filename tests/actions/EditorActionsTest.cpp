// What the editor content does with its children's actions: the tone summary or the link banner by the account's
// state, the banner's link window refused while a link is under way or done, the header's Clear and a saved tone's
// name, and changes of the summary's pedals from another thread picked up by the timer.
#include "menu/MenuTestSupport.h"

#include "editor/SettingsMenu.h"

#include <thread>

namespace veltrane
{
namespace
{
class Actions : public testing::EditorFixture
{
protected:
    bool showsSummary() const { return content->toneSummary.isVisible() && !content->linkBanner.isVisible(); }
    bool showsBanner() const { return content->linkBanner.isVisible() && !content->toneSummary.isVisible(); }
};

TEST_F(Actions, SummaryWhileLinkedBannerOtherwise)
{
    // Before the first tick the summary shows and the banner is hidden, both in the same rectangle.
    EXPECT_TRUE(showsSummary());
    EXPECT_EQ(content->toneSummary.getBounds(), juce::Rectangle<int>(18, 630, 1484, 110));
    EXPECT_EQ(content->linkBanner.getBounds(), content->toneSummary.getBounds());

    content->timerCallback();
    EXPECT_TRUE(showsBanner()) << "idle";

    linkAccount("ana@example.com");
    content->timerCallback();
    EXPECT_TRUE(showsSummary()) << "linked";

    fake.script("POST", "/api/device/refresh", testing::Reply::hang());
    processor->deviceAuth.beginRefresh();
    ASSERT_EQ(processor->deviceAuth.getState(), auth::State::refreshing);
    content->timerCallback();
    EXPECT_TRUE(showsSummary()) << "refreshing, with the token still held";

    processor->deviceAuth.unlink();
    content->timerCallback();
    EXPECT_TRUE(showsBanner()) << "unlinked";
}

TEST_F(Actions, BannerOpensNoLinkWindowWhileALinkIsUnderWayOrDone)
{
    const auto windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
    fake.script("POST", "/api/device/register", testing::Reply::hang());
    processor->deviceAuth.beginLink({});
    ASSERT_EQ(processor->deviceAuth.getState(), auth::State::requestingCode);
    content->linkBanner.onClick();
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore) << "requesting a code";
    processor->deviceAuth.cancelLink();
    fake.releaseHangs();

    fake.script("POST", "/api/device/register",
                testing::Reply::json(200, R"({"device_code":"d-1","user_code":"ABCD-EFGH","interval_ms":60000,)"
                                          R"("verification_url":"http://127.0.0.1/link"})"));
    processor->deviceAuth.beginLink({});
    ASSERT_TRUE(testing::pumpMessagesUntil(
        [this] { return processor->deviceAuth.getState() == auth::State::waitingForUser; }, 10000));
    content->linkBanner.onClick();
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore) << "waiting for the user";
    processor->deviceAuth.cancelLink();

    linkAccount("ana@example.com");
    content->linkBanner.onClick();
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore) << "linked";
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::linked);
}

TEST_F(Actions, SaveToneCarriesTheWebPresetOnlyWhileLinked)
{
    auto& dialog = content->saveToneModal;
    const auto openAndClose = [&] {
        content->header.saveToneButton.triggerClick();
        testing::pumpPendingMessages();
        EXPECT_TRUE(dialog.isVisible());
        const auto seen = std::make_pair(dialog.sourcePresetId, dialog.statusText);
        dialog.close();
        return seen;
    };
    linkAccount("ana@example.com");
    processor->setSourcePresetId("web-preset-3");
    const auto linked = openAndClose();
    EXPECT_EQ(linked.first, "web-preset-3");
    EXPECT_TRUE(linked.second.isEmpty()) << "no hint while linked";
    processor->deviceAuth.unlink();
    const auto unlinked = openAndClose();
    EXPECT_TRUE(unlinked.first.isEmpty());
    EXPECT_FALSE(unlinked.second.isEmpty()) << "the link hint";
}

TEST_F(Actions, OpeningTheTunerTwiceKeepsTheDetectorRunning)
{
    content->openTuner();
    ASSERT_TRUE(processor->pitchDetector.isListening());
    const auto thread = processor->pitchDetector.getThreadId();
    content->openTuner();
    EXPECT_TRUE(processor->pitchDetector.isListening());
    EXPECT_EQ(processor->pitchDetector.getThreadId(), thread);
    EXPECT_TRUE(content->tuner.isVisible());
    EXPECT_EQ(content->tuner.getTimerInterval(), 33);
    processor->pitchDetector.stop();
}

TEST_F(Actions, SummaryLinkOpensTheSignalChainOnTop)
{
    ASSERT_TRUE(content->toneSummary.onOpenSignalChain);
    content->toneSummary.onOpenSignalChain();
    EXPECT_TRUE(content->signalChain.isVisible());
    EXPECT_GT(content->getIndexOfChildComponent(&content->signalChain),
              content->getIndexOfChildComponent(&content->toneSummary));
}

TEST_F(Actions, GearMenuCreditsShowsTheCreditsDialog)
{
    content->handleSettingsChoice(settingsitem::credits);
    EXPECT_TRUE(content->creditsModal.isVisible());
    EXPECT_EQ(content->getIndexOfChildComponent(&content->creditsModal), content->getNumChildComponents() - 1);
}

TEST_F(Actions, ClearAndSavedToneSetTheHeadersName)
{
    content->onToneSaved("Fresh Lead");
    EXPECT_EQ(content->header.presetName, "Fresh Lead");
    EXPECT_EQ(content->header.presetNameLabel.getText(), "Fresh Lead");
    content->header.onPresetFile(juce::File());
    EXPECT_TRUE(content->header.presetName.isEmpty());
    EXPECT_EQ(content->header.presetNameLabel.getText(), "No preset loaded");
}

TEST_F(Actions, TimerPicksUpPedalsSwitchedFromAnotherThread)
{
    auto* chorus = processor->parameters.getParameter("fx_chorus_on");
    std::thread([chorus] { chorus->setValueNotifyingHost(1.0f); }).join();
    EXPECT_TRUE(content->toneSummary.hasPendingChange());
    content->timerCallback();
    EXPECT_FALSE(content->toneSummary.hasPendingChange());
    EXPECT_EQ(content->toneSummary.chainText(), "Chorus");
}
} // namespace
} // namespace veltrane
