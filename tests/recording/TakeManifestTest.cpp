/*
 * Takes take.json through writing, reading and updating, with a scratch folder per case. A fully
 * filled manifest goes out, is checked as text, comes back and is written again, while
 * hand-written JSON stands in for files that other tools changed or damaged. The reader repairs
 * loose values but refuses a bad take_id or a file name that leaves the folder. Both updates and
 * file lookups have to respect those refusals.
 */
#include "RecordingTestSupport.h"

#include "recording/TakeManifest.h"

#include <gtest/gtest.h>

#include <regex>

namespace veltrane::recording
{
namespace
{
// A canonical id: lower case, with the version digit 4 opening the third group and the variant
// digit 8 opening the fourth. The refusal cases below are altered forms of it.
constexpr const char* someId = "3f2b8c1e-9a4d-4e6f-8b7a-0c1d2e3f4a5b";

// Fills every optional section, so a field lost on the way shows. The title carries a dash beyond
// ASCII, quotes and a line break to test escaping, and the preset id stays empty to see how a
// missing value is stored.
TakeManifest fullManifest(const juce::File& folder)
{
    TakeManifest m;
    m.folder = folder;
    m.takeId = someId;
    m.title = juce::String::fromUTF8("Verse idea \xe2\x80\x94 \"two\"\nlines");
    m.notes = "check the bridge";
    m.slug = "verse-idea-take01";
    m.status = takeStatusComplete;
    m.backingTrackId = "trk_42";
    m.presetId = "";
    m.createdAt = "2025-03-02T14:05:09.250+01:00";
    m.sampleRate = 48000.0;
    m.files = {{"dry", "verse-idea-take01-dry.wav", false},
               {"wet", "verse-idea-take01-wet.wav", true},
               {"backing", "verse-idea-take01-backing.wav", false},
               {"video", "clip.mp4", false}};
    // The values are positional and follow the same order as the video keys in nestedOrder below.
    m.video = TakeManifest::VideoMeta{"Phone", 1000.5, 2000.25, "vertical_9x16", 1080, 1920, true, 0.1, 0.2, 0.7, 0.6};
    m.grid = TakeManifest::Grid{96.0, 3, 2, 5.45, true};
    m.uploadState = TakeManifest::UploadState::approved;
    m.trim = TakeManifest::Trim{1.5, 12.25};
    m.mix = TakeManifest::Mix{-3.0, -9.5};
    return m;
}

void writeJson(const juce::File& folder, const juce::String& text)
{
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with whatever
    // is in the folder.
    ASSERT_TRUE(folder.getChildFile("take.json").replaceWithText(text));
}

TEST(TakeManifest, RoundTripKeepsEveryFieldTheKeyOrderAndCrLfLines)
{
    testing::ScratchFolder folder("take");
    const auto written = fullManifest(folder.get());
    ASSERT_TRUE(writeTakeManifest(written));

    const auto text = folder.get().getChildFile("take.json").loadFileAsString();
    EXPECT_TRUE(text.contains("\r\n"));
    // With the CR LF pairs taken out no LF may remain. The line break in the title does not
    // disturb this, because JSON stores it as an escape.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n')) << "a bare LF line ending";
    EXPECT_TRUE(text.contains("\"preset_id\": null"));

    const char* keyOrder[] = {"\"take_id\"", "\"title\"",  "\"notes\"",      "\"slug\"",        "\"status\"",
                              "\"backing_track_id\"",      "\"preset_id\"",  "\"created_at\"",  "\"sample_rate\"",
                              "\"files\"",  "\"video_meta\"", "\"grid\"",     "\"upload_state\"", "\"mix\"",
                              "\"trim\""};
    // Each key must lie behind the one before it. A missing key gives -1 and fails too, since -1
    // is not greater than the starting value. The quotes belong to the search text, so "file" does
    // not match inside "files".
    int last = -1;
    for (const auto* key : keyOrder)
    {
        const int at = text.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    const char* nestedOrder[] = {"\"device_name\"", "\"capture_started_at_ms\"", "\"take_started_at_ms\"",
                                 "\"format\"", "\"recorded_width\"", "\"recorded_height\"", "\"crop_baked_in\"",
                                 "\"crop_x\"", "\"crop_y\"", "\"crop_w\"", "\"crop_h\"", "\"bpm\"",
                                 "\"beats_per_bar\"", "\"count_in_bars\"", "\"grid_start_seconds\"",
                                 "\"click_during_take\"", "\"wet_db\"", "\"backing_db\"", "\"start_seconds\"",
                                 "\"end_seconds\""};
    // Starts over for the nested keys, which still run through the whole text: video, grid, mix
    // and trim follow each other as their sections do.
    last = -1;
    for (const auto* key : nestedOrder)
    {
        const int at = text.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_LT(text.indexOf("\"role\""), text.indexOf("\"file\""));
    EXPECT_LT(text.indexOf("\"file\""), text.indexOf("\"uploaded\""));

    TakeManifest read;
    ASSERT_TRUE(readTakeManifest(folder.get(), read));
    EXPECT_EQ(read.folder, folder.get());
    EXPECT_EQ(read.takeId, written.takeId);
    EXPECT_EQ(read.title, written.title);
    EXPECT_EQ(read.notes, written.notes);
    EXPECT_EQ(read.slug, written.slug);
    EXPECT_EQ(read.status, written.status);
    EXPECT_EQ(read.backingTrackId, written.backingTrackId);
    EXPECT_TRUE(read.presetId.isEmpty());
    EXPECT_EQ(read.createdAt, written.createdAt);
    EXPECT_DOUBLE_EQ(read.sampleRate, 48000.0);
    // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(read.files.size(), written.files.size());
    for (std::size_t i = 0; i < read.files.size(); ++i)
    {
        EXPECT_EQ(read.files[i].role, written.files[i].role);
        EXPECT_EQ(read.files[i].file, written.files[i].file);
        EXPECT_EQ(read.files[i].uploaded, written.files[i].uploaded);
    }
    // The optionals are dereferenced below, so a missing section must end the test here.
    ASSERT_TRUE(read.video && read.grid && read.trim && read.mix);
    EXPECT_EQ(read.video->deviceName, "Phone");
    EXPECT_DOUBLE_EQ(read.video->takeStartedAtMs, 2000.25);
    EXPECT_EQ(read.video->recordedHeight, 1920);
    EXPECT_TRUE(read.video->cropBakedIn);
    EXPECT_DOUBLE_EQ(read.video->cropW, 0.7);
    EXPECT_DOUBLE_EQ(read.grid->gridStartSeconds, 5.45);
    EXPECT_EQ(read.grid->beatsPerBar, 3);
    EXPECT_TRUE(read.grid->clickDuringTake);
    EXPECT_EQ(read.uploadState, TakeManifest::UploadState::approved);
    EXPECT_DOUBLE_EQ(read.trim->endSeconds, 12.25);
    EXPECT_DOUBLE_EQ(read.mix->backingDb, -9.5);

    // Writing what was read gives the same file.
    ASSERT_TRUE(writeTakeManifest(read));
    // Comparing the whole text also covers fields that are not checked one by one above, such as
    // the crop position and the wet level.
    EXPECT_EQ(folder.get().getChildFile("take.json").loadFileAsString(), text);
}

TEST(TakeManifest, FirstVersionOfATakeNamesItsStemsAndIsRecording)
{
    testing::ScratchFolder folder("take");
    // Title, notes and backing track are left unset to show what a take starts with.
    FirstManifestInfo info;
    info.folder = folder.get();
    info.prefix = "take-take01";
    info.startTime = juce::Time(2025, 2, 2, 14, 5, 9, 250);
    info.sampleRate = 44100.0;
    const auto m = firstTakeManifest(info);
    EXPECT_TRUE(isCanonicalTakeId(m.takeId)) << m.takeId;
    // The id is new on every call, even for the same input, so calling this twice for one take
    // would give it two identities.
    EXPECT_NE(m.takeId, firstTakeManifest(info).takeId);
    EXPECT_EQ(m.title, "take"); // an empty title becomes its slug
    EXPECT_EQ(m.status, "recording");
    EXPECT_TRUE(m.notes.isEmpty());
    EXPECT_EQ(m.uploadState, TakeManifest::UploadState::notApproved);
    EXPECT_FALSE(m.grid || m.video || m.trim || m.mix);
    ASSERT_EQ(m.files.size(), 3u);
    EXPECT_EQ(m.files[0].role, "dry");
    EXPECT_EQ(m.files[2].file, "take-take01-backing.wav");
    // Only the start is compared, because the offset at the end depends on the time zone of the
    // machine.
    EXPECT_TRUE(m.createdAt.startsWith("2025-03-02T14:05:09.250"));

    ASSERT_TRUE(writeTakeManifest(m));
    const auto text = folder.get().getChildFile("take.json").loadFileAsString();
    // Two kinds of absence are written differently: an empty id keeps its key with null, while an
    // unset section such as the grid leaves no key at all.
    EXPECT_TRUE(text.contains("\"backing_track_id\": null"));
    EXPECT_TRUE(text.contains("\"upload_state\": \"not_approved\""));
    EXPECT_FALSE(text.contains("\"grid\""));
}

TEST(TakeManifest, ReaderFollowsTheFileAsOtherToolsLeaveIt)
{
    testing::ScratchFolder folder("take");
    const juce::String id(someId);
    // Each value is off in its own way: a rate given as text, a number for the title, null notes,
    // strays among the files, a capital in the upload state and sections that are empty or all
    // zero. None of this makes the read fail, because the take_id is valid.
    writeJson(folder.get(),
              "{\"take_id\": \"" + id + "\", \"sample_rate\": \"44100\", \"title\": 7, \"notes\": null,"
              " \"files\": [\"stray\", {\"role\": \"dry\", \"file\": \"a.wav\"}, 3, {\"role\": \"\", \"file\": \"\"}],"
              " \"upload_state\": \"Approved\", \"mix\": {\"wet_db\": 0, \"backing_db\": 0},"
              " \"trim\": {\"start_seconds\": 0, \"end_seconds\": 0},"
              " \"video_meta\": {\"device_name\": \"Cam\", \"crop_x\": 0.5, \"crop_h\": 0.5}, \"grid\": {}}");
    TakeManifest m;
    ASSERT_TRUE(readTakeManifest(folder.get(), m));
    EXPECT_EQ(m.title, "7");
    EXPECT_TRUE(m.notes.isEmpty());
    EXPECT_DOUBLE_EQ(m.sampleRate, 44100.0);
    ASSERT_EQ(m.files.size(), 2u); // non-objects skipped, empty entries kept
    EXPECT_EQ(m.files[0].file, "a.wav");
    EXPECT_FALSE(m.files[0].uploaded);
    // The state is matched with its exact spelling, so "Approved" does not count as approval and
    // the take stays unapproved.
    EXPECT_EQ(m.uploadState, TakeManifest::UploadState::notApproved);
    // A mix with both levels at 0 is read as no mix at all, whereas a trim of 0 to 0 is kept by
    // the reader.
    EXPECT_FALSE(m.mix.has_value());
    ASSERT_TRUE(m.trim.has_value());
    ASSERT_TRUE(m.video.has_value());
    EXPECT_DOUBLE_EQ(m.video->cropX, 0.0); // without crop_w the crop is the whole frame
    EXPECT_DOUBLE_EQ(m.video->cropH, 1.0);
    // An empty object still counts as a grid, with its numbers at 0, so callers cannot take a
    // present grid to mean a usable tempo.
    ASSERT_TRUE(m.grid.has_value());
    EXPECT_DOUBLE_EQ(m.grid->bpm, 0.0);

    // Writing back settles what the reader decided: the state gets its proper spelling, the zero
    // mix disappears, and the full-frame crop width is stored although the input had none.
    ASSERT_TRUE(writeTakeManifest(m));
    const auto text = folder.get().getChildFile("take.json").loadFileAsString();
    EXPECT_TRUE(text.contains("\"upload_state\": \"not_approved\""));
    EXPECT_FALSE(text.contains("\"mix\""));
    EXPECT_TRUE(text.contains("\"trim\""));
    EXPECT_TRUE(text.contains("\"crop_w\": 1.0"));
}

TEST(TakeManifest, UnusableOrUnsafeManifestsAreRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        juce::String json;
        const char* reason;
    };
    const juce::String id(someId);
    // JSON::toString adds the quotes and escapes backslashes, so the name reaches the reader
    // exactly as listed in the table.
    auto withFile = [&](const juce::String& file) {
        return "{\"take_id\": \"" + id + "\", \"files\": [{\"role\": \"dry\", \"file\": " + juce::JSON::toString(file)
               + "}]}";
    };
    auto withId = [](const juce::String& takeId) { return "{\"take_id\": " + juce::JSON::toString(takeId) + "}"; };
    // The reason need only appear within the error text. The id cases each break one rule: the
    // third group starts with 1 instead of 4, the fourth with c instead of 8, or case or dashes
    // are wrong. The file cases keep a valid id, so the name alone causes the refusal.
    const Case cases[] = {
        {"array", "[1, 2]", "not a JSON object"},
        {"broken", "{\"take_id\": ", "not a JSON object"},
        {"empty id", withId(""), "no take_id"},
        {"upper-case id", withId(juce::String(someId).toUpperCase()), "take_id"},
        {"not version 4", withId("3f2b8c1e-9a4d-1e6f-8b7a-0c1d2e3f4a5b"), "take_id"},
        {"bad variant", withId("3f2b8c1e-9a4d-4e6f-cb7a-0c1d2e3f4a5b"), "take_id"},
        {"no dashes", withId("3f2b8c1e9a4d4e6f8b7a0c1d2e3f4a5b"), "take_id"},
        {"path as id", withId("../../3f2b8c1e-9a4d-4e6f-8b7a-0c1d"), "take_id"},
        {"parent file", withFile("../escape.wav"), "not a file name inside the take folder"},
        {"absolute file", withFile("/etc/passwd"), "not a file name inside the take folder"},
        {"nested file", withFile("sub/a.wav"), "not a file name inside the take folder"},
        {"backslash file", withFile("..\\a.wav"), "not a file name inside the take folder"},
        {"dot dot", withFile(".."), "not a file name inside the take folder"},
    };
    for (const auto& c : cases)
    {
        testing::ScratchFolder folder("take");
        writeJson(folder.get(), c.json);
        TakeManifest m;
        juce::String error;
        EXPECT_FALSE(readTakeManifest(folder.get(), m, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.reason)) << c.name << ": " << error;
        // Nothing that reads through the manifest may reach outside the folder.
        for (const auto& entry : m.files)
            EXPECT_FALSE(takeFile(m, entry).has_value()) << c.name;
        // And an update touches nothing.
        const auto before = folder.get().getChildFile("take.json").loadFileAsString();
        EXPECT_FALSE(updateTakeTrim(folder.get(), 1.0, 2.0)) << c.name;
        EXPECT_EQ(folder.get().getChildFile("take.json").loadFileAsString(), before) << c.name;
    }

    testing::ScratchFolder empty("take");
    // With no file to read, the caller's manifest keeps its old content. The empty-id case below
    // also returns false but has already overwritten the title, so the result must be checked
    // before the manifest is used.
    TakeManifest untouched;
    untouched.title = "kept";
    juce::String error;
    EXPECT_FALSE(readTakeManifest(empty.get(), untouched, &error));
    EXPECT_EQ(untouched.title, "kept");
    EXPECT_TRUE(error.contains("no take.json"));

    // The empty-id case still fills the manifest.
    writeJson(empty.get(), "{\"take_id\": \"\", \"title\": \"half\"}");
    EXPECT_FALSE(readTakeManifest(empty.get(), untouched));
    EXPECT_EQ(untouched.title, "half");
}

TEST(TakeManifest, TakeFilesResolveOnlyInsideTheFolder)
{
    testing::ScratchFolder folder("take");
    TakeManifest m;
    m.folder = folder.get();
    // The file was not created, so a name resolves without having to exist.
    EXPECT_EQ(takeFile(m, {"dry", "a-dry.wav", false}), folder.get().getChildFile("a-dry.wav"));
    // Backslashes and drive letters are refused on Linux as well, where they would be legal in a
    // file name.
    for (const auto* bad : {"", ".", "..", "../x.wav", "a/b.wav", "/tmp/x.wav", "c:\\x.wav"})
        EXPECT_FALSE(takeFile(m, {"dry", bad, false}).has_value()) << bad;
}

TEST(TakeManifest, TrimUpdateSetsOrRemovesTheTrim)
{
    testing::ScratchFolder folder("take");
    auto m = fullManifest(folder.get());
    // Starts without a trim, so the first update has to add the section rather than change one.
    m.trim.reset();
    ASSERT_TRUE(writeTakeManifest(m));

    ASSERT_TRUE(updateTakeTrim(folder.get(), 0.0, 12.5));
    TakeManifest read;
    ASSERT_TRUE(readTakeManifest(folder.get(), read));
    ASSERT_TRUE(read.trim.has_value());
    EXPECT_DOUBLE_EQ(read.trim->startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(read.trim->endSeconds, 12.5);
    EXPECT_EQ(read.notes, m.notes); // the rest of the file is kept

    // Zero for both ends means no trim and removes the key. A zero start alone does not, as the 0
    // to 12.5 range above shows.
    ASSERT_TRUE(updateTakeTrim(folder.get(), 0.0, 0.0));
    EXPECT_FALSE(folder.get().getChildFile("take.json").loadFileAsString().contains("\"trim\""));
}

TEST(TakeManifest, WritingIntoAMissingFolderFailsAndCreatesNothing)
{
    testing::ScratchFolder parent("trash");
    // The folder is named but not made, like a take that was moved away while its manifest was
    // still in memory. Writing must not bring it back.
    auto m = fullManifest(parent.get().getChildFile("moved-away"));
    EXPECT_FALSE(writeTakeManifest(m));
    EXPECT_FALSE(m.folder.exists());
    // A count of zero also rules out a temporary file left next to the missing folder.
    EXPECT_EQ(parent.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST(TakeManifest, CreationTimeIsLocalTimeWithMillisecondsAndOffset)
{
    const auto text = formatCreatedAt(juce::Time(2025, 2, 2, 14, 5, 9, 7));
    // The 7 milliseconds must be padded to 007. Either Z or a signed offset is accepted, because
    // the result depends on the local time zone.
    const std::regex form(R"(2025-03-02T14:05:09\.007(Z|[+-]\d\d:\d\d))");
    EXPECT_TRUE(std::regex_match(text.toStdString(), form)) << text;

    // The decimal point stays a point whatever the C locale says.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Both locales use a decimal comma, which would show up as 09,007. On a machine with neither
    // installed this part is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr)
    {
        EXPECT_TRUE(std::regex_match(formatCreatedAt(juce::Time(2025, 2, 2, 14, 5, 9, 7)).toStdString(), form));
        // The locale belongs to the whole process, so it is put back for the tests that run
        // afterwards.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
}
} // namespace
} // namespace veltrane::recording
