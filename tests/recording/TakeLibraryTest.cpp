/*
 * Checks how takes are named, numbered and placed, using real folders under a temporary home. A
 * title becomes a slug, slug and date give a numbered folder, and that folder's name without the
 * date is the prefix of the stem files. Numbering depends on what already lies in the root, so the
 * tests control its contents. Grid limits, the takes root and the shared format manager are
 * checked separately.
 */
#include "RecordingTestSupport.h"

#include "recording/GridSettings.h"
#include "recording/TakeLibrary.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace veltrane::recording
{
namespace
{
struct SlugCase
{
    const char* title; // UTF-8
    const char* slug;
};

TEST(TakeLibrary, SlugKeepsOnlyLowerCaseLettersDigitsAndSingleDashes)
{
    const juce::String sixtyOne = juce::String::repeatedString("a", 61);
    const juce::String fiftyNine = juce::String::repeatedString("b", 59);
    // A hex escape takes in all hex digits after it, so the literal is split before "code", whose
    // c would otherwise be read as part of the escape. Characters outside ASCII act as separators:
    // the leading one leaves a dash that is stripped, the middle one gives the dash in n-code, and
    // a title made of nothing else becomes "take".
    const SlugCase cases[] = {
        {"", "take"},
        {"!!!", "take"},
        {"  Hello, World!!  ", "hello-world"},
        {"\xc3\x9c" "n\xc3\xaf" "code", "n-code"},
        {"A--B", "a-b"},
        {"Verse idea", "verse-idea"},
        {"--Riff 2--", "riff-2"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "take"},
        {"TAB\tand\nnewline", "tab-and-newline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slugify(juce::String::fromUTF8(c.title)), juce::String(c.slug)) << c.title;

    EXPECT_EQ(slugify(sixtyOne), sixtyOne.substring(0, 60));
    // The cut comes after the trailing dashes are removed, so it may leave one.
    const auto cut = slugify(fiftyNine + " more");
    // The 59 letters plus "-more" make 64 characters, and the cut at 60 falls right behind the
    // dash.
    EXPECT_EQ(cut.length(), 60);
    EXPECT_EQ(cut, fiftyNine + "-");
}

TEST(TakeLibrary, StemFileNamesFollowThePrefix)
{
    // The role may be given as text or as a Stem value, and both forms build the same kind of
    // name.
    EXPECT_EQ(stemFileName("verse-idea-take01", "backing"), "verse-idea-take01-backing.wav");
    EXPECT_EQ(stemFileName("verse-idea-take01", Stem::dry), "verse-idea-take01-dry.wav");
    EXPECT_EQ(stemFileName("verse-idea-take01", Stem::wet), "verse-idea-take01-wet.wav");
}

TEST(TakeLibrary, GridSettingsAreClampedFieldByField)
{
    struct Case
    {
        GridSettings in, out;
    };
    // The first two rows push the numbers past their limits: 40 to 240 bpm, 1 to 12 beats, 0 to 4
    // count-in bars and -40 to 0 dB. The last two must come through unchanged, one with ordinary
    // values and one sitting exactly on the lower limits.
    const Case cases[] = {
        {{300.0, 0, 9, 6.0f, true}, {240.0, 1, 4, 0.0f, true}},
        {{10.0, 13, -2, -80.0f, false}, {40.0, 12, 0, -40.0f, false}},
        {{96.5, 7, 2, -12.5f, true}, {96.5, 7, 2, -12.5f, true}},
        {{40.0, 1, 0, -40.0f, false}, {40.0, 1, 0, -40.0f, false}},
    };
    for (const auto& c : cases)
    {
        // The target starts out of range and with the opposite flag, so a field that
        // clampGridSettings forgot to write would show.
        GridSettings target{1.0, 99, 99, 99.0f, !c.out.clickDuringTake};
        clampGridSettings(target, c.in);
        EXPECT_DOUBLE_EQ(target.bpm, c.out.bpm);
        EXPECT_EQ(target.beatsPerBar, c.out.beatsPerBar);
        EXPECT_EQ(target.countInBars, c.out.countInBars);
        EXPECT_FLOAT_EQ(target.clickLevelDb, c.out.clickLevelDb);
        EXPECT_EQ(target.clickDuringTake, c.out.clickDuringTake);
    }
}

TEST(TakeLibrary, FolderDateIsPaddedYearMonthDay)
{
    // juce::Time counts months from 0, so 2 is March and 11 is December.
    EXPECT_EQ(takeFolderDate(juce::Time(2025, 2, 2, 23, 59)), "2025-03-02");
    EXPECT_EQ(takeFolderDate(juce::Time(2024, 11, 31, 0, 0)), "2024-12-31");
}

TEST(TakeLibrary, TakeNumbersContinueAfterTheHighestFolderOfThatTitleAndDate)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* date;
        const char* expectedFolder;
    };
    // The next number is the highest one found plus one, so gaps stay open: take05 alone leads to
    // take06. An aborted folder still uses up its number, while another date starts again at 01.
    // "takeover" and "take-3" yield no positive number and are ignored.
    const Case cases[] = {
        {{}, "2025-03-02", "2025-03-02-verse-idea-take01"},
        {{"2025-03-02-verse-idea-take01", "2025-03-02-verse-idea-take02-aborted"}, "2025-03-02",
         "2025-03-02-verse-idea-take03"},
        {{"2025-03-02-verse-idea-take01", "2025-03-02-verse-idea-take02-aborted"}, "2025-03-03",
         "2025-03-03-verse-idea-take01"},
        {{"2025-03-02-verse-idea-takeover"}, "2025-03-02", "2025-03-02-verse-idea-take01"},
        {{"2025-03-02-verse-idea-take05"}, "2025-03-02", "2025-03-02-verse-idea-take06"},
        {{"2025-03-02-verse-idea-take-3"}, "2025-03-02", "2025-03-02-verse-idea-take01"},
        // Text after the digits is ignored, as atoi ignores it.
        {{"2025-03-02-verse-idea-take07x"}, "2025-03-02", "2025-03-02-verse-idea-take08"},
    };
    for (const auto& c : cases)
    {
        // A new root for each row keeps folders from earlier rows out of the count.
        testing::ScratchFolder root("takes");
        for (const auto* name : c.existing)
            ASSERT_TRUE(root.get().getChildFile(name).createDirectory());
        // A plain file with a high number is no take folder.
        root.get().getChildFile(juce::String(c.date) + "-verse-idea-take50").create();

        const auto allocated = allocateTakeFolder(root.get(), c.date, "verse-idea");
        ASSERT_TRUE(allocated.has_value()) << c.expectedFolder;
        EXPECT_EQ(allocated->folder.getFileName(), c.expectedFolder);
        EXPECT_TRUE(allocated->folder.isDirectory());
        // The prefix is the folder name without the date, such as verse-idea-take03, which is the
        // form stemFileName takes.
        EXPECT_EQ(allocated->prefix, juce::String(c.expectedFolder).fromFirstOccurrenceOf(juce::String(c.date) + "-",
                                                                                         false, false));
    }
}

TEST(TakeLibrary, NumbersRunOutAtNinetyNineAndAMissingRootCreatesNothing)
{
    testing::ScratchFolder root("takes");
    // Starting at 98 leaves exactly one number. The first call takes 99, and the second has to
    // fail without leaving a folder behind, which the child count before and after shows.
    ASSERT_TRUE(root.get().getChildFile("2025-03-02-riff-take98").createDirectory());
    const auto last = allocateTakeFolder(root.get(), "2025-03-02", "riff");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->number, 99);
    const auto childrenBefore = root.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    EXPECT_FALSE(allocateTakeFolder(root.get(), "2025-03-02", "riff").has_value());
    EXPECT_EQ(root.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), childrenBefore);

    const auto missing = root.get().getChildFile("not-there");
    EXPECT_FALSE(allocateTakeFolder(missing, "2025-03-02", "riff").has_value());
    EXPECT_FALSE(missing.exists());
}

TEST(TakeLibrary, TakesRootIsCreatedInTheMusicFolderOrTheOneUserDirsNames)
{
    const juce::File home(juce::String(testing::temporaryHome()));
    const auto userDirs = home.getChildFile(".config/user-dirs.dirs");
    // The temporary home is shared, so a leftover file would redirect the first lookup away from
    // Music.
    userDirs.deleteFile();
    EXPECT_EQ(takesRoot(), home.getChildFile("Music/Veltrane/Takes"));
    EXPECT_TRUE(takesRoot().isDirectory());

    const auto tunes = home.getChildFile("Tunes");
    ASSERT_TRUE(tunes.createDirectory());
    ASSERT_TRUE(userDirs.getParentDirectory().createDirectory());
    ASSERT_TRUE(userDirs.replaceWithText("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"));
    // The same process now gets a different root, so the lookup may not be cached from the first
    // call.
    EXPECT_EQ(takesRoot(), tunes.getChildFile("Veltrane/Takes"));
    EXPECT_TRUE(takesRoot().isDirectory());
    // Removed again so that later tests find the default music folder.
    userDirs.deleteFile();
    tunes.deleteRecursively();
}

TEST(TakeLibrary, SharedFormatManagerReadsWavAndIsOneObject)
{
    auto& formats = sharedFormatManager();
    EXPECT_EQ(&formats, &sharedFormatManager());
    // What this build reads: the framework's basic formats on Linux.
    for (const auto* extension : {"wav", "aiff", "flac", "ogg"})
        EXPECT_NE(formats.findFormatForFileExtension(extension), nullptr) << extension;
}
} // namespace
} // namespace veltrane::recording
