// The update notice: a release the checker already knows from the shared settings file reaches the header and one
// toast; dismissing records the version so that new processors stop offering it; the page opens only through the
// safe opener.
#include "MenuTestSupport.h"

#include "../editor/EditorTestSupport.h"
#include "editor/UpdateNotice.h"
#include "editor/Utf8.h"
#include "service/api/UpdateCheckSettings.h"

namespace veltrane
{
namespace
{
// The processor's own checker schedules its network check 8 s after the first editor, a framework timer that a
// test run ends long before (and that would be left behind). A checker of the same settings file with a short delay
// stands in for it: it receives the handler the content installed on the processor's checker, and its check, which
// the recent lastCheckedAtMs written here always skips, is waited out.
class UpdateNotice : public testing::EditorFixture
{
protected:
    void SetUp() override
    {
        settings.file().deleteFile();
        settings.access([](juce::PropertiesFile& p) {
            p.setValue("lastCheckedAtMs", juce::String(juce::Time::currentTimeMillis()));
        });
        EditorFixture::SetUp();
        newProcessorChecker();
    }

    void TearDown() override
    {
        finishChecker();
        EditorFixture::TearDown();
        settings.file().deleteFile();
    }

    // A new processor's checker: nothing cached, no check scheduled.
    void newProcessorChecker()
    {
        finishChecker();
        api::UpdateChecker::Options options;
        options.checkDelayMs = 1;
        checker = std::make_unique<api::UpdateChecker>(options);
    }

    void finishChecker()
    {
        if (checker != nullptr && attached)
        {
            EXPECT_TRUE(testing::pumpMessagesUntil([&] { return checker->checksRun() >= 1; }, 5000));
        }
        EXPECT_EQ(checker == nullptr ? 0 : checker->requestsSent(), 0);
        checker.reset();
        attached = false;
    }

    // What the processor's editor creation does once the editor is built.
    void attach()
    {
        ASSERT_TRUE(processor->updateChecker.onReleaseAvailable != nullptr);
        checker->onReleaseAvailable = processor->updateChecker.onReleaseAvailable;
        checker->editorAttached();
        attached = true;
    }

    // What an earlier check of another instance recorded.
    void knownRelease(const char* version, bool mandatory, const char* dismissed = "")
    {
        settings.access([&](juce::PropertiesFile& p) {
            p.setValue("lastCheckedAtMs", juce::String(juce::Time::currentTimeMillis()));
            p.setValue("lastKnownVersion", version);
            p.setValue("lastKnownPageUrl", page);
            p.setValue("lastKnownMandatory", mandatory);
            if (*dismissed != 0)
                p.setValue("dismissedVersion", dismissed);
        });
    }

    // True when a release was offered.
    bool attachAndAwaitOffer()
    {
        attach();
        return testing::pumpMessagesUntil([&] { return content->header.updateButton.isVisible(); }, 1000);
    }

    std::size_t toastCount() { return testing::toastsOn(*content).size(); }

    api::UpdateCheckSettings settings;
    std::unique_ptr<api::UpdateChecker> checker;
    bool attached = false;
    const char* page = "https://releases.example.com/veltrane/1.6.0";
};

TEST_F(UpdateNotice, KnownReleaseShowsButtonsAndOneToast)
{
    knownRelease("1.6.0", false);
    ASSERT_TRUE(attachAndAwaitOffer());
    auto& header = content->header;
    EXPECT_EQ(header.updateButton.getButtonText(), "UPDATE 1.6.0");
    EXPECT_TRUE(header.dismissUpdateButton.isVisible());
    EXPECT_EQ(header.updateButton.getBounds(), juce::Rectangle<int>(683, 23, 124, 26)); // laid out again
    EXPECT_EQ(content->updateVersion, "1.6.0");
    EXPECT_EQ(content->updatePageUrl, page);
    EXPECT_FALSE(content->updateMandatory);

    const auto toasts = testing::toastsOn(*content);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->title, "Update available");
    EXPECT_EQ(toasts[0]->message, utf8("Veltrane 1.6.0 is out \xe2\x80\x94 click UPDATE in the header to download."));
    EXPECT_EQ(toasts[0]->kind, ui::GenerateToast::blue);
}

TEST_F(UpdateNotice, MandatoryReleaseHasNoDismissButton)
{
    knownRelease("1.6.0", true);
    ASSERT_TRUE(attachAndAwaitOffer());
    EXPECT_FALSE(content->header.dismissUpdateButton.isVisible());
    EXPECT_EQ(content->header.updateButton.getBounds(), juce::Rectangle<int>(710, 23, 124, 26));
}

TEST_F(UpdateNotice, ANewerReleaseReplacesTheOfferWithoutASecondToast)
{
    knownRelease("1.6.0", false);
    ASSERT_TRUE(attachAndAwaitOffer());
    content->showUpdateAvailable({ "1.7.0", "https://releases.example.com/veltrane/1.7.0", true });
    EXPECT_EQ(content->header.updateButton.getButtonText(), "UPDATE 1.7.0");
    EXPECT_FALSE(content->header.dismissUpdateButton.isVisible());
    EXPECT_EQ(content->updatePageUrl, "https://releases.example.com/veltrane/1.7.0");
    EXPECT_TRUE(content->updateMandatory);
    EXPECT_EQ(toastCount(), 1u);
}

TEST_F(UpdateNotice, NothingKnownOffersNothing)
{
    attach();
    testing::pumpMessagesFor(100);
    EXPECT_FALSE(content->header.updateButton.isVisible());
    EXPECT_EQ(toastCount(), 0u);
    // The dismiss handler without an offer writes nothing.
    content->dismissUpdate();
    EXPECT_TRUE(settings.dismissedVersion().isEmpty());
}

TEST_F(UpdateNotice, DismissHidesTheButtonsAndStopsNewProcessorsOfferingIt)
{
    knownRelease("1.6.0", false);
    ASSERT_TRUE(attachAndAwaitOffer());
    content->header.dismissUpdateButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_FALSE(content->header.updateButton.isVisible());
    EXPECT_FALSE(content->header.dismissUpdateButton.isVisible());
    EXPECT_EQ(settings.dismissedVersion(), "1.6.0");

    // The same processor keeps its cached release: a reopened editor is offered it again, with its own toast.
    closeEditor();
    openEditor();
    ASSERT_TRUE(attachAndAwaitOffer());
    EXPECT_EQ(toastCount(), 1u);

    // A new processor reads the dismissal.
    open(juce::AudioProcessor::wrapperType_Standalone);
    newProcessorChecker();
    EXPECT_FALSE(attachAndAwaitOffer());
}

TEST_F(UpdateNotice, DismissalNeverLowersTheStoredVersion)
{
    knownRelease("1.9.0", false, "1.8.0");
    content->showUpdateAvailable({ "1.7.0", page, false });
    content->header.dismissUpdateButton.triggerClick();
    EXPECT_EQ(settings.dismissedVersion(), "1.8.0");
}

TEST_F(UpdateNotice, UpdateButtonOpensThePageThroughTheSafeOpener)
{
    knownRelease("1.6.0", false);
    ASSERT_TRUE(attachAndAwaitOffer());
    content->header.updateButton.triggerClick();
    testing::pumpPendingMessages();
    ASSERT_EQ(outside.addresses.size(), 1u);
    EXPECT_EQ(outside.addresses[0], page);

    // A page the opener refuses is said in a red toast, not opened.
    outside.urlRefusal = "Only https addresses can be opened, or plain http on this computer.";
    content->showUpdateAvailable({ "1.7.0", "file:///etc/passwd", false });
    content->openUpdatePage();
    const auto toasts = testing::toastsOn(*content);
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1]->kind, ui::GenerateToast::red);
    EXPECT_EQ(toasts[1]->message, outside.urlRefusal);

    // An empty page does nothing.
    content->showUpdateAvailable({ "1.8.0", "", false });
    content->openUpdatePage();
    EXPECT_EQ(outside.addresses.size(), 2u);
    EXPECT_EQ(testing::toastsOn(*content).size(), 2u);
}

TEST_F(UpdateNotice, OfferArrivingAfterTheEditorClosedIsDropped)
{
    knownRelease("1.6.0", false);
    attach(); // posts the offer
    closeEditor();
    EXPECT_TRUE(processor->updateChecker.onReleaseAvailable == nullptr);
    // The handler that was already handed out finds the content gone.
    testing::pumpMessagesFor(100);
}
} // namespace
} // namespace veltrane
