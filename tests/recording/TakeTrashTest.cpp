/*
 * Moves made-up takes to the desktop trash and checks both the moved folder and the .trashinfo
 * text that allows restoring it. The fixture clears the home trash before and after each test, and
 * the takes root after it. The cases cover name clashes, folders that must be refused, a blocked
 * move that has to leave the take alone, and a second file system with its own trash.
 */
#include "RecordingTestSupport.h"

#include "recording/FreedesktopTrash.h"
#include "recording/TakeLibrary.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace veltrane::recording
{
namespace
{
// The fixture deletes this folder recursively, so XDG_DATA_HOME must point at a throwaway
// directory while these tests run.
juce::File homeTrash()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {})).getChildFile("Trash");
}

juce::File makeTake(const juce::String& name)
{
    const auto folder = takesRoot().getChildFile(name);
    folder.createDirectory();
    folder.getChildFile("take.json").replaceWithText("{}");
    folder.getChildFile("riff-take01-dry.wav").replaceWithText("not really audio");
    return folder;
}

// Splits each line at its first '=', so a value may contain more of them. A missing file gives no
// lines, and lines[0] is then an empty string, which fails the header check instead of crashing.
juce::StringPairArray trashInfo(const juce::File& infoFile)
{
    juce::StringPairArray values;
    juce::StringArray lines;
    infoFile.readLines(lines);
    EXPECT_EQ(lines[0], "[Trash Info]");
    for (const auto& line : lines)
        if (line.containsChar('='))
            values.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
    return values;
}

class TakeTrash : public ::testing::Test
{
protected:
    void SetUp() override { homeTrash().deleteRecursively(); }
    void TearDown() override
    {
        homeTrash().deleteRecursively();
        takesRoot().deleteRecursively();
    }
};

TEST_F(TakeTrash, ATakeGoesToTheHomeTrashWithARestorableTrashInfo)
{
    ASSERT_FALSE(homeTrash().exists()); // the trash folders are made on first use
    // The percent sign has to be stored as %25, or decoding the path would misread it; the space
    // becomes %20.
    const auto take = makeTake("2025-03-02-riff 100%-take01");
    juce::String error;
    ASSERT_TRUE(moveTakeToTrash(take, error)) << error;
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(take.exists());

    const auto trashed = homeTrash().getChildFile("files").getChildFile(take.getFileName());
    EXPECT_EQ(trashed.getChildFile("riff-take01-dry.wav").loadFileAsString(), "not really audio");
    const auto info = trashInfo(homeTrash().getChildFile("info").getChildFile(take.getFileName() + ".trashinfo"));
    EXPECT_EQ(info["Path"], trashInfoPathValue(take.getFullPathName()));
    EXPECT_TRUE(info["Path"].endsWith("/2025-03-02-riff%20100%25-take01"));
    EXPECT_EQ(juce::URL::removeEscapeChars(info["Path"]), take.getFullPathName());
    // Local time to the second, as the desktop's trash reads it.
    const auto date = info["DeletionDate"];
    // Ten characters of date, the T and eight of time: 10 + 1 + 8 = 19, which leaves no place for
    // a zone or fraction.
    EXPECT_EQ(date.length(), 19) << date;
    EXPECT_TRUE(date.containsOnly("0123456789-:T")) << date;
    EXPECT_EQ(date.substring(0, 4), juce::String(juce::Time::getCurrentTime().getYear()));
}

TEST_F(TakeTrash, ASecondTakeOfTheSameNameGetsItsOwnTrashEntry)
{
    juce::String error;
    ASSERT_TRUE(moveTakeToTrash(makeTake("2025-03-02-riff-take01"), error));
    // The first call has moved its folder away, so the same name can be made again. The clash
    // arises in the trash, where the folder and its info file both take the suffix .2 and stay a
    // pair.
    ASSERT_TRUE(moveTakeToTrash(makeTake("2025-03-02-riff-take01"), error));
    const auto files = homeTrash().getChildFile("files");
    EXPECT_TRUE(files.getChildFile("2025-03-02-riff-take01").isDirectory());
    EXPECT_TRUE(files.getChildFile("2025-03-02-riff-take01.2").isDirectory());
    EXPECT_TRUE(homeTrash().getChildFile("info/2025-03-02-riff-take01.2.trashinfo").existsAsFile());
    EXPECT_EQ(homeTrash().getChildFile("info").getNumberOfChildFiles(juce::File::findFiles), 2);
}

TEST_F(TakeTrash, NothingToMoveIsSuccessAndFoldersOutsideTheLibraryStay)
{
    juce::String error;
    EXPECT_TRUE(moveTakeToTrash(juce::File(), error));
    EXPECT_TRUE(moveTakeToTrash(takesRoot().getChildFile("gone-already"), error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(homeTrash().exists());

    testing::ScratchFolder outside("not-a-take");
    const auto nested = makeTake("2025-03-02-riff-take01").getChildFile("inner");
    ASSERT_TRUE(nested.createDirectory());
    // The text begins with the takes root and then climbs out of it, so comparing path prefixes
    // alone would let it through.
    const juce::File sneaky(takesRoot().getFullPathName() + "/../../Veltrane");
    // A folder inside a take and the takes root itself are refused as well as folders elsewhere;
    // each must stay in place and be named in the message.
    for (const auto& folder : {outside.get(), nested, sneaky, takesRoot()})
    {
        error = {};
        EXPECT_FALSE(moveTakeToTrash(folder, error)) << folder.getFullPathName();
        EXPECT_TRUE(error.startsWith("Couldn't move that take to the Trash. It's still in " + folder.getFullPathName()
                                     + "."))
            << error;
        EXPECT_TRUE(folder.isDirectory());
    }
    EXPECT_FALSE(homeTrash().getChildFile("files").exists()
                 && homeTrash().getChildFile("files").getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0);
}

TEST_F(TakeTrash, AFailedMoveLeavesTheFolderAndNoTrashInfo)
{
    // A plain file where the trash's files folder belongs makes the move fail.
    ASSERT_TRUE(homeTrash().createDirectory());
    ASSERT_TRUE(homeTrash().getChildFile("files").replaceWithText("in the way"));
    const auto take = makeTake("2025-03-02-riff-take01");
    juce::String error;
    EXPECT_FALSE(moveTakeToTrash(take, error));
    EXPECT_EQ(error, "Couldn't move that take to the Trash. It's still in " + take.getFullPathName() + ".");
    EXPECT_TRUE(take.getChildFile("take.json").existsAsFile());
    // An info file without its moved folder would be a broken trash entry. The count is also 0 if
    // the info folder was not made.
    EXPECT_EQ(homeTrash().getChildFile("info").getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(TakeTrash, AnItemOnAnotherFileSystemGoesToThatFileSystemsOwnTrash)
{
    testing::ScratchFolder mountPoint("other-disk");
    if (::mount("tmpfs", mountPoint.get().getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no permission to mount a tmpfs here";
    const auto item = mountPoint.get().getChildFile("music/take folder");
    ASSERT_TRUE(item.createDirectory());

    juce::String error;
    const bool moved = moveToFreedesktopTrash(item, error);
    const auto topTrash = mountPoint.get().getChildFile(".Trash-" + juce::String(int(::getuid())));
    const auto info = trashInfo(topTrash.getChildFile("info/take folder.trashinfo"));
    // The results are read into variables here because the unmount that follows takes the files
    // away.
    const bool inTrash = topTrash.getChildFile("files/take folder").isDirectory();
    ::umount(mountPoint.get().getFullPathName().toRawUTF8());

    EXPECT_TRUE(moved) << error;
    EXPECT_TRUE(inTrash);
    EXPECT_EQ(info["Path"], "music/take%20folder"); // relative to the file system's top directory
}
} // namespace
} // namespace veltrane::recording
