// The gear menu's rows for each deliverable and link state, as the editor content works them out when it opens.
#include "MenuTestSupport.h"

#include "editor/SettingsMenu.h"
#include "editor/Utf8.h"

namespace veltrane
{
namespace
{
using Entries = std::vector<SettingsMenuEntry>;

juce::String describe(const Entries& entries)
{
    juce::StringArray rows;
    for (const auto& e : entries)
        rows.add(e.isSeparator() ? juce::String("----") : juce::String(e.id) + " " + e.text);
    return rows.joinIntoString(" | ");
}

const SettingsMenuEntry separator {};
const SettingsMenuEntry openPresets { 1, "Open Presets Folder" };
const SettingsMenuEntry about { 2, "About Veltrane" };
const SettingsMenuEntry credits { 7, utf8("Credits & Licenses\xe2\x80\xa6") };
const SettingsMenuEntry linkAccount { 6, utf8("Link Account\xe2\x80\xa6") };
const SettingsMenuEntry ping { 3, "Debug: Test API ping" };
const SettingsMenuEntry keychain { 4, "Debug: Round-trip Keychain" };
const SettingsMenuEntry installId { 5, "Debug: Print InstallId" };

SettingsMenuEntry unlinkRow(const char* email)
{
    return { 6, "Linked as " + utf8(email) + utf8(" \xe2\x80\x94 Unlink") };
}

TEST(SettingsMenuRows, PerDeliverableAndLinkState)
{
    struct Case
    {
        const char* name;
        SettingsMenuState state;
        Entries expected;
    };
    const Case cases[] = {
        { "plug-in, not linked", { false, false, {} }, { openPresets, about, credits, separator, linkAccount } },
        { "plug-in, linked", { false, true, "ana@example.com" },
          { openPresets, about, credits, separator, unlinkRow("ana@example.com") } },
        { "plug-in, linked, no e-mail: two spaces in a row", { false, true, {} },
          { openPresets, about, credits, separator, { 6, utf8("Linked as  \xe2\x80\x94 Unlink") } } },
        { "standalone, not linked", { true, false, {} },
          { openPresets, about, credits, separator, linkAccount, separator, ping, keychain, installId } },
        { "standalone, linked, accented e-mail", { true, true, utf8("jos\xc3\xa9@example.com") },
          { openPresets, about, credits, separator, unlinkRow("jos\xc3\xa9@example.com"), separator, ping,
            keychain, installId } },
    };
    for (const auto& c : cases)
    {
        const auto got = settingsMenuEntries(c.state);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    }
}

TEST(SettingsMenuRows, FrameworkMenuHasEveryItemEnabledAndNoneTicked)
{
    const auto entries = settingsMenuEntries({ true, true, "ana@example.com" });
    auto menu = makeSettingsPopupMenu(entries);
    std::size_t index = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next(); ++index)
    {
        ASSERT_LT(index, entries.size());
        const auto& item = it.getItem();
        EXPECT_EQ(item.isSeparator, entries[index].isSeparator()) << index;
        if (item.isSeparator)
            continue;
        EXPECT_EQ(item.itemID, entries[index].id);
        EXPECT_EQ(item.text, entries[index].text);
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
    }
    EXPECT_EQ(index, entries.size());
}

TEST(SettingsMenuRows, AboutNamesTheVersionAndTheMaker)
{
    EXPECT_EQ(aboutMessage(), "Veltrane 1.5.3\nZorq Labs");
}

// The content decides the rows from the processor at the moment the menu opens.
class MenuState : public testing::EditorFixture
{
};

TEST_F(MenuState, DebugItemsOnlyInTheStandaloneProgram)
{
    EXPECT_TRUE(content->settingsMenuState().standalone);
    open(juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE(content->settingsMenuState().standalone);
    EXPECT_EQ(settingsMenuEntries(content->settingsMenuState()).size(), 5u); // four items and one separator
}

TEST_F(MenuState, FollowsTheDeviceLinkEachTimeItOpens)
{
    EXPECT_FALSE(content->settingsMenuState().linked);
    linkAccount("ana@example.com");
    const auto linked = content->settingsMenuState();
    EXPECT_TRUE(linked.linked);
    EXPECT_EQ(linked.linkedEmail, "ana@example.com");

    // Refreshing still counts as linked while an access token is held.
    fake.script("POST", "/api/device/refresh", testing::Reply::hang());
    processor->deviceAuth.beginRefresh();
    ASSERT_EQ(processor->deviceAuth.getState(), auth::State::refreshing);
    EXPECT_TRUE(content->settingsMenuState().linked);

    processor->deviceAuth.unlink();
    EXPECT_FALSE(content->settingsMenuState().linked);
}
} // namespace
} // namespace veltrane
