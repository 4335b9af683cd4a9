// Take ids, file names and roles come from take.json files and server replies: none of them may reach outside the
// take folder or the staging folder, or put a "/" or ".." into a request path.
#include "UploadFixture.h"

#include "recording/TrimStaging.h"

namespace veltrane::testing
{
namespace
{
// Every file below a folder, as relative paths.
juce::StringArray listing(const juce::File& folder)
{
    // Folders are listed as well as files, so even an empty folder created by mistake shows up.
    // Only names are compared, which is why the tests check the content of the outside file
    // separately.
    juce::StringArray out;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        out.add(f.getRelativePathFrom(folder));
    // The order in which a folder is scanned isn't fixed, so the list is sorted before two of them
    // are compared.
    out.sort(false);
    return out;
}

// A complete, approved take.json naming one dry stem, written by hand so any id and file name get in.
juce::String jsonObjectText(const char* takeId, const char* fileName)
{
    // The var on the next line holds a counted reference to this object and frees it; the entry
    // below is handed over the same way.
    auto* root = new juce::DynamicObject();
    const juce::var json(root);
    root->setProperty("take_id", juce::String(takeId));
    root->setProperty("title", "hostile");
    root->setProperty("status", "complete");
    root->setProperty("created_at", "2026-01-01T00:00:00.000+00:00");
    root->setProperty("sample_rate", 48000);
    root->setProperty("upload_state", "approved");
    auto* entry = new juce::DynamicObject();
    entry->setProperty("role", "dry");
    entry->setProperty("file", juce::String(fileName));
    entry->setProperty("uploaded", false);
    root->setProperty("files", juce::Array<juce::var> { juce::var(entry) });
    return juce::JSON::toString(json);
}

// One manifest to plant. Each case spoils a single field, either the id or the file name, so that
// a check on one can't hide a gap in the other.
struct HostileCase
{
    const char* name;
    const char* takeId;
    const char* fileName;
};

TEST_F(UploadFixture, HostileManifestsTouchNothingAndSendNothing)
{
    linkAccount();
    const auto home = library.get().getParentDirectory();
    // This is the file the climbing name would reach: from a take folder inside the library,
    // ../../outside.wav goes up past the library to its parent.
    const auto outside = home.getChildFile("outside.wav");
    outside.replaceWithText("private");

    const HostileCase cases[] = {
        { "id climbing out", "../../outside", "x-dry.wav" },
        { "id with a slash", "0b0e6f7c-6c36-4d5e-9d57-0e0d7a3f1a2b/../x", "x-dry.wav" },
        { "id with a percent sign", "0b0e6f7c%2F..%2Fx", "x-dry.wav" },
        { "file name climbing out", "0b0e6f7c-6c36-4d5e-9d57-0e0d7a3f1a2b", "../../outside.wav" },
        { "absolute file name", "0b0e6f7c-6c36-4d5e-9d57-0e0d7a3f1a2c", "/etc/passwd" },
        { "file name with a separator", "0b0e6f7c-6c36-4d5e-9d57-0e0d7a3f1a2d", "sub/x.wav" },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const auto folder = library.get().getChildFile("hostile-" + juce::String(n++));
        folder.createDirectory();
        // The file the id cases name really exists, so those takes can't be turned down merely
        // because a stem is missing.
        folder.getChildFile("x-dry.wav").replaceWithText("x");
        auto json = jsonObjectText(c.takeId, c.fileName);
        folder.getChildFile("take.json").replaceWithText(json);
    }
    // Taken after all the planted folders are written, so a later difference comes from the upload
    // run.
    const auto before = listing(home);

    uploadAll();
    // With nothing queued the wait above can end at once; this gives a stray request time to
    // appear.
    pumpMessagesFor(50);
    EXPECT_TRUE(takeRequests().empty());
    // A hostile take gets no row at all, not even a failed one.
    EXPECT_TRUE(uploader->getTakeStatuses().empty());
    EXPECT_EQ(listing(home), before);
    EXPECT_EQ(outside.loadFileAsString(), "private");
}

TEST_F(UploadFixture, StagingNeverLeavesItsFolder)
{
    const auto take = makeTake();
    const auto home = library.get().getParentDirectory();
    const auto before = listing(home);
    // The last id has the usual shape but capital letters, and it is refused like the others.
    for (const auto* id : { "../escape", "..", "", "a/b", "0B0E6F7C-6C36-4D5E-9D57-0E0D7A3F1A2B" })
    {
        SCOPED_TRACE(id);
        auto hostile = take;
        hostile.takeId = id;
        const auto staged = recording::stageTrimmedStems(hostile, staging.get(), 0.01, 0.0);
        // A refused id is reported through this message together with an empty folder, so both are
        // checked.
        EXPECT_EQ(staged.failure, "no room for a trimmed copy");
        EXPECT_EQ(staged.folder, juce::File());
    }
    // Here the id is good and only the first stem's file name climbs out, so the failure is a
    // different one from that of the refused ids.
    auto renamed = take;
    renamed.files[0].file = "../../outside.wav";
    const auto staged = recording::stageTrimmedStems(renamed, staging.get(), 0.01, 0.0);
    EXPECT_EQ(staged.failure, "the trim didn't keep any audio");
    // Removed before the comparison, because a folder left anywhere below home would count as a
    // difference.
    staged.folder.deleteRecursively();
    EXPECT_EQ(listing(home), before);
}

TEST_F(UploadFixture, RolesNamedByTheServerNeverPickAFileOutsideTheTake)
{
    linkAccount();
    const auto take = makeTake();
    // Named so that the role ../dry, if it were joined to the library folder as a path, would land
    // exactly on this file.
    const auto outside = library.get().getParentDirectory().getChildFile("dry");
    outside.replaceWithText("private");
    // The first completion is refused with roles the take doesn't have; the second reply lets a
    // repeated completion succeed, so the run can settle.
    fake.scriptSequence("POST", "/api/content/takes/*/complete",
                        { Reply::json(409, "{\"missing_roles\":[\"../dry\",\"/etc/passwd\",\"dry/../../x\"]}"),
                          Reply::json(200, "{}") });
    uploadAll();
    for (const auto& r : fake.requests())
    {
        SCOPED_TRACE(r.path);
        // This looks at every request, the device endpoints included, not just those about takes.
        EXPECT_EQ(r.path.find(".."), std::string::npos);
        if (r.method == "PUT")
        {
            EXPECT_NE(r.body, "private");
        }
    }
    // The default take has three stems, so a fourth PUT would mean that one of the invented roles
    // had led to an upload.
    EXPECT_EQ(fake.requestsTo("PUT", "/upload/*/*").size(), 3u) << "only the take's own three stems went";
    EXPECT_EQ(outside.loadFileAsString(), "private");
}
} // namespace
} // namespace veltrane::testing
