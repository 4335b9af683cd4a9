// The application folder and its presets folder under the (temporary) XDG config home.
#include "service/api/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane
{
namespace
{
// Must name a temporary folder: the tests delete and overwrite what lies beneath it.
juce::File configHome() { return juce::File(juce::String(std::getenv("XDG_CONFIG_HOME"))); }

TEST(AppFolders, LiveUnderTheConfigHomeAndComeBackWhenDeleted)
{
    const auto expected = configHome().getChildFile("Veltrane");
    // Starts without the folder, so appDataFolder() has to create it.
    expected.deleteRecursively();

    EXPECT_EQ(appDataFolder(), expected);
    EXPECT_TRUE(expected.isDirectory());
    EXPECT_EQ(presetsFolder(), expected.getChildFile("Presets"));
    EXPECT_TRUE(expected.getChildFile("Presets").isDirectory());

    // Deleted between calls, so presetsFolder() must rebuild both levels and cannot rely on an
    // earlier creation.
    ASSERT_TRUE(expected.deleteRecursively());
    EXPECT_TRUE(presetsFolder().isDirectory());
}

TEST(AppFolders, AFileInTheWayIsReturnedAndKept)
{
    const auto folder = configHome().getChildFile("Veltrane");
    folder.deleteRecursively();
    // A file now holds the folder's name, so no directory can be made there.
    ASSERT_TRUE(folder.replaceWithText("someone's file"));

    EXPECT_EQ(appDataFolder(), folder);
    EXPECT_EQ(presetsFolder(), folder.getChildFile("Presets"));
    EXPECT_TRUE(folder.existsAsFile());
    EXPECT_EQ(folder.loadFileAsString(), "someone's file");

    // Clears the name for tests that need the folder.
    ASSERT_TRUE(folder.deleteFile());
}
} // namespace
} // namespace veltrane
