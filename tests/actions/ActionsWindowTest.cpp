// The actions that need a real window (run under Xvfb; skipped without a display): Ctrl+S pressed on the keyboard
// in the standalone program's window opens the save dialog, and the link banner opens the link window.
#include "XKeys.h"
#include "menu/MenuTestSupport.h"
#if VELTRANE_ACTIONS_X11
#include "standalone/X11Windows.h"
#endif

#include "dialogs/LinkAccountModal.h"
#include "editor/SettingsMenu.h"

namespace veltrane
{
namespace
{
class ActionsWindow : public testing::EditorFixture
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
#if VELTRANE_ACTIONS_X11
        testing::ignoreXErrors();
#endif
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            EditorFixture::TearDown();
    }

    // The editor in a desktop window, as the standalone program shows it.
    void showInWindow()
    {
        window = std::make_unique<juce::DocumentWindow>("Veltrane", juce::Colours::black,
                                                        juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(true);
        window->setContentNonOwned(editor.get(), true);
        window->setTopLeftPosition(0, 0);
        window->setVisible(true);
        ASSERT_TRUE(testing::pumpMessagesUntil([this] { return window->isShowing() && window->getPeer() != nullptr; },
                                               10000));
        window->toFront(true);
        testing::pumpMessagesFor(300);
    }

    std::unique_ptr<juce::DocumentWindow> window;
};

TEST_F(ActionsWindow, CtrlSOpensTheSaveDialogInTheStandaloneWindow)
{
    showInWindow();
    ASSERT_EQ(content->keyListenerHost.getComponent(), window.get());
    // Focus on a control that has no use for the key.
    content->header.clearButton.grabKeyboardFocus();
    testing::pumpMessagesFor(100);
    ASSERT_FALSE(content->saveToneModal.isVisible());
    ASSERT_TRUE(testing::pressCtrlS());
    EXPECT_TRUE(testing::pumpMessagesUntil([this] { return content->saveToneModal.isVisible(); }, 10000));
    EXPECT_EQ(content->saveToneModal.nameEditor.getText(), "My tone");
}

TEST_F(ActionsWindow, CtrlSIsLeftToTheHostInThePlugIn)
{
    open(juce::AudioProcessor::wrapperType_VST3);
    showInWindow();
    content->header.clearButton.grabKeyboardFocus();
    ASSERT_TRUE(testing::pressCtrlS());
    testing::pumpMessagesFor(500);
    EXPECT_FALSE(content->saveToneModal.isVisible());
}

TEST_F(ActionsWindow, BannerOpensTheLinkWindowWhileUnlinked)
{
    fake.script("POST", "/api/device/register", testing::Reply::hang());
    const auto before = juce::TopLevelWindow::getNumTopLevelWindows();
    content->timerCallback();
    ASSERT_TRUE(content->linkBanner.isVisible());
    content->linkBanner.onClick();
    ASSERT_TRUE(testing::pumpMessagesUntil(
        [before] { return juce::TopLevelWindow::getNumTopLevelWindows() == before + 1; }, 10000));
    auto* linkWindow = juce::TopLevelWindow::getTopLevelWindow(juce::TopLevelWindow::getNumTopLevelWindows() - 1);
    EXPECT_EQ(linkWindow->getName(), "Link Veltrane");
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::requestingCode);

    // While that attempt runs, another click opens nothing.
    content->linkBanner.onClick();
    testing::pumpMessagesFor(200);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), before + 1);
    delete linkWindow;
    fake.releaseHangs();
}
TEST_F(ActionsWindow, GearMenusLinkItemOpensALinkWindowEachTimeItIsChosen)
{
    fake.script("POST", "/api/device/register", testing::Reply::hang());
    const auto before = juce::TopLevelWindow::getNumTopLevelWindows();
    content->handleSettingsChoice(settingsitem::account);
    content->handleSettingsChoice(settingsitem::account);
    ASSERT_TRUE(testing::pumpMessagesUntil(
        [before] { return juce::TopLevelWindow::getNumTopLevelWindows() == before + 2; }, 10000));
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= before;)
    {
        auto* w = juce::TopLevelWindow::getTopLevelWindow(i);
        EXPECT_EQ(w->getName(), "Link Veltrane");
        delete w;
    }
    fake.releaseHangs();
}
} // namespace
} // namespace veltrane
