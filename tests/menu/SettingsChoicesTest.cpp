// What the gear menu's always-present items do when chosen.
#include "MenuTestSupport.h"

#include "editor/SettingsMenu.h"
#include "service/api/AppFolders.h"
#include "service/auth/StoredAccount.h"

namespace veltrane
{
namespace
{
class Choices : public testing::EditorFixture
{
};

TEST_F(Choices, AboutShowsVersionAndMakerInAnInformationBox)
{
    content->handleSettingsChoice(settingsitem::about);
    ASSERT_EQ(outside.messages.size(), 1u);
    EXPECT_EQ(outside.messages[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(outside.messages[0].title, "About Veltrane");
    EXPECT_EQ(outside.messages[0].message, "Veltrane 1.5.3\nZorq Labs");
}

TEST_F(Choices, OpenPresetsFolderMakesItWhenMissingAndOpensIt)
{
    const auto presets = appDataFolder().getChildFile("Presets");
    presets.deleteRecursively();
    ASSERT_FALSE(presets.exists());
    content->handleSettingsChoice(settingsitem::openPresets);
    ASSERT_EQ(outside.folders.size(), 1u);
    EXPECT_EQ(outside.folders[0], presets);
    EXPECT_TRUE(outside.folders[0].isDirectory());
}

TEST_F(Choices, UnlinkForgetsTheAccountHereAndInTheStore)
{
    for (const auto* key : auth::accountKey::all)
        auth::storeCredential(key, "stored");
    linkAccount("ana@example.com");
    content->handleSettingsChoice(settingsitem::account);
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::idle);
    EXPECT_TRUE(processor->deviceAuth.getAccessToken().isEmpty());
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(content->settingsMenuState().linked);
}

TEST_F(Choices, UnlinkWhileRefreshingStopsTheRefresh)
{
    linkAccount("ana@example.com");
    fake.script("POST", "/api/device/refresh", testing::Reply::json(200, R"({"access_token":"late"})").delayed(200));
    processor->deviceAuth.beginRefresh();
    ASSERT_EQ(processor->deviceAuth.getState(), auth::State::refreshing);
    content->handleSettingsChoice(settingsitem::account);
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::idle);
    // The refresh's late reply must not bring the account back.
    ASSERT_TRUE(fake.waitForRequests(1, 10000));
    testing::pumpMessagesFor(600);
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::idle);
    EXPECT_TRUE(processor->deviceAuth.getAccessToken().isEmpty());
}

TEST_F(Choices, CreditsShowsTheCreditsDialogInFront)
{
    content->handleSettingsChoice(settingsitem::credits);
    EXPECT_TRUE(content->creditsModal.isVisible());
    EXPECT_EQ(content->getIndexOfChildComponent(&content->creditsModal), content->getNumChildComponents() - 1);
}

TEST_F(Choices, LinkOpensALinkWindowEachTimeItIsChosenWhileNotLinked)
{
    int windows = 0;
    content->showLinkWindow = [&windows] { ++windows; };
    content->handleSettingsChoice(settingsitem::account);
    content->handleSettingsChoice(settingsitem::account); // a second one over the first
    EXPECT_EQ(windows, 2);
    linkAccount("ana@example.com");
    content->handleSettingsChoice(settingsitem::account); // unlinks instead
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::idle);
}

TEST_F(Choices, DismissedMenuDoesNothing)
{
    linkAccount("ana@example.com");
    content->handleSettingsChoice(settingsitem::none);
    testing::pumpMessagesFor(50);
    EXPECT_TRUE(outside.messages.empty());
    EXPECT_TRUE(outside.folders.empty());
    EXPECT_EQ(processor->deviceAuth.getState(), auth::State::linked);
    EXPECT_EQ(fake.requestCount(), 0u);
}
} // namespace
} // namespace veltrane
