// A dialog still open when the program shuts down must be gone before the window whose parts it watches.
#include "StandaloneHarness.h"
#include "X11Windows.h"
#include "standalone/LeftoverDialogs.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane::testing
{
namespace
{
// Like the audio settings: listens to something the main window owns and stops listening when deleted.
struct Watcher : juce::Component, juce::ChangeListener
{
    Watcher(juce::ChangeBroadcaster& watchedOne, bool& deletedFlag) : watched(watchedOne), deleted(deletedFlag)
    {
        watched.addChangeListener(this);
        setSize(200, 100);
    }
    ~Watcher() override
    {
        watched.removeChangeListener(this);
        deleted = true;
    }
    void changeListenerCallback(juce::ChangeBroadcaster*) override {}

    juce::ChangeBroadcaster& watched;
    bool& deleted;
};

TEST(StandaloneWindow, LeftoverDialogsAreDeletedBeforeWhatTheyWatch)
{
    if (testDisplay().empty())
        GTEST_SKIP() << "needs a display; runs through xvfb-run";
    ignoreXErrors();
    auto broadcaster = std::make_unique<juce::ChangeBroadcaster>();
    bool open = false, dismissed = false;
    auto launch = [&](bool& deleted) {
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned(new Watcher(*broadcaster, deleted));
        options.dialogTitle = "Probe";
        options.launchAsync();
    };
    launch(open);
    launch(dismissed);
    // One already dismissed: the modal manager would delete it only on its next update, which a quit never runs.
    juce::ModalComponentManager::getInstance()->getModalComponent(0)->exitModalState(0);
    ASSERT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    deleteLeftoverDialogs();
    EXPECT_TRUE(open);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The manager's own clean-up at exit now finds nothing of theirs left to touch.
    broadcaster.reset();
}
} // namespace
} // namespace veltrane::testing
