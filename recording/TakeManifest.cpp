/*
 * Converts between a take folder's take.json and the TakeManifest struct, and checks what it
 * reads. toJson() and fillFrom() are mirror images, so a new field has to be added to both.
 * updateTakeTrim() reads the file, changes the struct and writes it all again, which drops any key
 * the struct does not hold. Reading also checks the take id and the file names, because takeFile()
 * later turns those names into paths. The id and timestamp helpers produce the text stored in a
 * first manifest.
 */
#include "recording/TakeManifest.h"

#include "recording/PathChecks.h"
#include "recording/SafeReplace.h"
#include "recording/StemRole.h"
#include "recording/TakeLibrary.h"

#include <ctime>

namespace veltrane::recording
{
namespace
{
// take.json is a few kilobytes; anything far larger is not one of ours.
constexpr juce::int64 maxManifestBytes = 1 << 20;

// The framework counts arrays as objects too.
bool isJsonObject(const juce::var& v)
{
    return v.isObject() && !v.isArray() && v.getDynamicObject() != nullptr;
}

juce::var textOrNull(const juce::String& text)
{
    // An empty id is stored as null, which textOf() reads back as an empty string.
    return text.isEmpty() ? juce::var() : juce::var(text);
}

juce::String textOf(const juce::var& object, const char* key)
{
    // A missing key and a JSON null both arrive here as a void value, so readers cannot tell them
    // apart. The number and bool helpers below treat them the same way, giving 0 or false.
    const auto& v = object[key];
    return v.isVoid() || v.isUndefined() ? juce::String() : v.toString();
}

double numberOf(const juce::var& object, const char* key)
{
    const auto& v = object[key];
    return v.isVoid() || v.isUndefined() ? 0.0 : static_cast<double>(v);
}

int integerOf(const juce::var& object, const char* key)
{
    const auto& v = object[key];
    return v.isVoid() || v.isUndefined() ? 0 : static_cast<int>(v);
}

bool boolOf(const juce::var& object, const char* key)
{
    const auto& v = object[key];
    return !(v.isVoid() || v.isUndefined()) && static_cast<bool>(v);
}

juce::var toJson(const TakeManifest& m)
{
    auto* root = new juce::DynamicObject();
    // The var takes a counted reference at once, so the raw pointer stays valid as long as result
    // lives and nothing has to be deleted by hand.
    const juce::var result(root);
    root->setProperty("take_id", m.takeId);
    root->setProperty("title", m.title);
    root->setProperty("notes", m.notes);
    root->setProperty("slug", m.slug);
    root->setProperty("status", m.status);
    root->setProperty("backing_track_id", textOrNull(m.backingTrackId));
    root->setProperty("preset_id", textOrNull(m.presetId));
    root->setProperty("created_at", m.createdAt);
    root->setProperty("sample_rate", m.sampleRate);

    juce::Array<juce::var> files;
    for (const auto& entry : m.files)
    {
        auto* f = new juce::DynamicObject();
        f->setProperty("role", entry.role);
        f->setProperty("file", entry.file);
        f->setProperty("uploaded", entry.uploaded);
        files.add(juce::var(f));
    }
    root->setProperty("files", files);

    // An optional block that is not set leaves its key out altogether, and fillFrom() then leaves
    // that block empty.
    if (m.video)
    {
        const auto& v = *m.video;
        auto* o = new juce::DynamicObject();
        o->setProperty("device_name", v.deviceName);
        o->setProperty("capture_started_at_ms", v.captureStartedAtMs);
        o->setProperty("take_started_at_ms", v.takeStartedAtMs);
        o->setProperty("format", v.format);
        o->setProperty("recorded_width", v.recordedWidth);
        o->setProperty("recorded_height", v.recordedHeight);
        o->setProperty("crop_baked_in", v.cropBakedIn);
        o->setProperty("crop_x", v.cropX);
        o->setProperty("crop_y", v.cropY);
        o->setProperty("crop_w", v.cropW);
        o->setProperty("crop_h", v.cropH);
        root->setProperty("video_meta", juce::var(o));
    }
    if (m.grid)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("bpm", m.grid->bpm);
        o->setProperty("beats_per_bar", m.grid->beatsPerBar);
        o->setProperty("count_in_bars", m.grid->countInBars);
        o->setProperty("grid_start_seconds", m.grid->gridStartSeconds);
        o->setProperty("click_during_take", m.grid->clickDuringTake);
        root->setProperty("grid", juce::var(o));
    }
    root->setProperty("upload_state",
                      m.uploadState == TakeManifest::UploadState::approved ? "approved" : "not_approved");
    if (m.mix)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("wet_db", m.mix->wetDb);
        o->setProperty("backing_db", m.mix->backingDb);
        root->setProperty("mix", juce::var(o));
    }
    if (m.trim)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("start_seconds", m.trim->startSeconds);
        o->setProperty("end_seconds", m.trim->endSeconds);
        root->setProperty("trim", juce::var(o));
    }
    return result;
}

// Assigns or resets every stored field, so a manifest that is reused keeps nothing from its
// earlier contents. The folder is not part of the JSON; readTakeManifest() sets it.
void fillFrom(const juce::var& json, TakeManifest& m)
{
    m.takeId = textOf(json, "take_id");
    m.title = textOf(json, "title");
    m.notes = textOf(json, "notes");
    m.slug = textOf(json, "slug");
    m.status = textOf(json, "status");
    m.backingTrackId = textOf(json, "backing_track_id");
    m.presetId = textOf(json, "preset_id");
    m.createdAt = textOf(json, "created_at");
    m.sampleRate = numberOf(json, "sample_rate");

    m.files.clear();
    if (const auto* files = json["files"].getArray())
        for (const auto& element : *files)
            if (isJsonObject(element))
                m.files.push_back({textOf(element, "role"), textOf(element, "file"), boolOf(element, "uploaded")});

    m.video.reset();
    if (const auto& v = json["video_meta"]; isJsonObject(v))
    {
        TakeManifest::VideoMeta video;
        video.deviceName = textOf(v, "device_name");
        video.captureStartedAtMs = numberOf(v, "capture_started_at_ms");
        video.takeStartedAtMs = numberOf(v, "take_started_at_ms");
        video.format = textOf(v, "format");
        video.recordedWidth = integerOf(v, "recorded_width");
        video.recordedHeight = integerOf(v, "recorded_height");
        video.cropBakedIn = boolOf(v, "crop_baked_in");
        // Without crop_w the struct's defaults stand, which mean the full frame. Reading the
        // missing keys through numberOf() would give a width and height of 0 instead.
        if (v.hasProperty("crop_w"))
        {
            video.cropX = numberOf(v, "crop_x");
            video.cropY = numberOf(v, "crop_y");
            video.cropW = numberOf(v, "crop_w");
            video.cropH = numberOf(v, "crop_h");
        }
        m.video = video;
    }

    m.grid.reset();
    if (const auto& g = json["grid"]; isJsonObject(g))
        m.grid = TakeManifest::Grid{numberOf(g, "bpm"), integerOf(g, "beats_per_bar"), integerOf(g, "count_in_bars"),
                                    numberOf(g, "grid_start_seconds"), boolOf(g, "click_during_take")};

    // Only the exact string "approved" counts; a missing key, another type or another spelling
    // reads as not approved.
    const auto& upload = json["upload_state"];
    m.uploadState = upload.isString() && upload.toString() == "approved" ? TakeManifest::UploadState::approved
                                                                         : TakeManifest::UploadState::notApproved;

    m.mix.reset();
    if (const auto& x = json["mix"]; isJsonObject(x))
    {
        const TakeManifest::Mix mix{numberOf(x, "wet_db"), numberOf(x, "backing_db")};
        // Two levels of 0 dB read back as no mix, so a mix of 0 and 0 does not survive being
        // written and read.
        if (mix.wetDb != 0.0 || mix.backingDb != 0.0)
            m.mix = mix;
    }

    m.trim.reset();
    if (const auto& t = json["trim"]; isJsonObject(t))
        m.trim = TakeManifest::Trim{numberOf(t, "start_seconds"), numberOf(t, "end_seconds")};
}

void setError(juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
}

juce::String twoDigits(int n)
{
    return juce::String(n).paddedLeft('0', 2);
}
} // namespace

TakeManifest firstTakeManifest(const FirstManifestInfo& info)
{
    TakeManifest m;
    m.folder = info.folder;
    m.takeId = newTakeId();
    // Slugifying an empty title gives "take", so the title is never left empty.
    m.title = info.title.isEmpty() ? slugify(info.title) : info.title;
    // This is the whole file prefix with its take number, such as "blues-take03", not the bare
    // result of slugify(). The file names below start with the same text.
    m.slug = info.prefix;
    m.status = takeStatusRecording;
    m.backingTrackId = info.backingTrackId;
    m.presetId = info.presetId;
    m.createdAt = formatCreatedAt(info.startTime);
    m.sampleRate = info.sampleRate;
    for (const auto stem : allStems)
        m.files.push_back({stemRoleName(stem), stemFileName(info.prefix, stem), false});
    m.grid = info.grid;
    return m;
}

bool writeTakeManifest(const TakeManifest& manifest)
{
    if (!manifest.folder.isDirectory())
        return false;
    // The framework's JSON text already ends its lines with CR LF.
    return replaceFileSafely(manifest.folder.getChildFile(takeManifestFileName), juce::JSON::toString(toJson(manifest)));
}

bool readTakeManifest(const juce::File& folder, TakeManifest& manifest, juce::String* error)
{
    const auto file = folder.getChildFile(takeManifestFileName);
    if (!file.existsAsFile())
    {
        setError(error, "There is no take.json in " + folder.getFullPathName() + ".");
        return false;
    }
    // The size is tested before loading, so an oversized file is never read into memory.
    if (file.getSize() > maxManifestBytes)
    {
        setError(error, file.getFullPathName() + " is too large to be a take manifest.");
        return false;
    }
    const auto json = juce::JSON::parse(file.loadFileAsString());
    if (!isJsonObject(json))
    {
        setError(error, file.getFullPathName() + " is not a JSON object.");
        return false;
    }

    // The caller's manifest is overwritten before the checks below, so after a false return it may
    // hold values from a refused file and must not be used.
    manifest.folder = folder;
    fillFrom(json, manifest);

    if (manifest.takeId.isEmpty())
    {
        setError(error, file.getFullPathName() + " has no take_id.");
        return false;
    }
    if (!isCanonicalTakeId(manifest.takeId))
    {
        setError(error, file.getFullPathName() + " has a take_id that is not a lower-case version-4 UUID.");
        return false;
    }
    // An entry with an empty name is let through; takeFile() gives nothing for it. One bad name
    // refuses the whole manifest.
    for (const auto& entry : manifest.files)
        if (entry.file.isNotEmpty() && !isPlainTakeFileName(entry.file))
        {
            setError(error, file.getFullPathName() + " lists \"" + entry.file
                                + "\", which is not a file name inside the take folder.");
            return false;
        }
    return true;
}

bool updateTakeTrim(const juce::File& folder, double startSeconds, double endSeconds)
{
    TakeManifest m;
    if (!readTakeManifest(folder, m))
        return false;
    // One value above 0 is enough to keep the pair: start 0 and end 42.5 are both stored.
    if (startSeconds > 0.0 || endSeconds > 0.0)
        m.trim = TakeManifest::Trim{startSeconds, endSeconds};
    else
        m.trim.reset();
    return writeTakeManifest(m);
}

juce::String newTakeId()
{
    // The result has to satisfy isCanonicalTakeId(), or readTakeManifest() would refuse the take.
    return juce::Uuid().toDashedString().toLowerCase();
}

bool isCanonicalTakeId(const juce::String& text)
{
    if (text.length() != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        const auto c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes belong at these four places and nowhere else; upper-case hex digits are refused,
        // so an id has just one spelling.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    // Character 14 is the version digit. Character 19 carries the variant in its top two bits,
    // binary 10, which leaves 8, 9, a and b.
    const auto variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

bool isPlainTakeFileName(const juce::String& name)
{
    // The backslash is refused too, although Linux allows it in names. The limit counts bytes, not
    // characters: 200 letters of two bytes each make 400 and are refused.
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf("/\\")
           && !name.containsChar(0) && name.getNumBytesAsUTF8() <= 255;
}

std::optional<juce::File> takeFile(const TakeManifest& manifest, const TakeManifest::FileEntry& entry)
{
    if (!isPlainTakeFileName(entry.file))
        return std::nullopt;
    // getChildFile() takes a name starting with "~" for an absolute path, and the name check lets
    // that character pass. The result is therefore compared with the folder as well.
    const auto file = manifest.folder.getChildFile(entry.file);
    if (!isDirectChildOf(file, manifest.folder))
        return std::nullopt;
    return file;
}

juce::String formatCreatedAt(const juce::Time& time)
{
    const auto ms = time.toMilliseconds();
    // Rounds down for times before 1970 as well, so millis stays within 0 to 999: -1 ms gives
    // second -1 and 999 ms, where plain division would give second 0 and -1 ms.
    const auto seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int millis = int(ms - juce::int64(seconds) * 1000);
    std::tm local{};
    localtime_r(&seconds, &local);

    // Built by hand: printf's %f would follow the C locale's decimal separator.
    juce::String text;
    text << juce::String(local.tm_year + 1900).paddedLeft('0', 4) << "-" << twoDigits(local.tm_mon + 1) << "-"
         << twoDigits(local.tm_mday) << "T" << twoDigits(local.tm_hour) << ":" << twoDigits(local.tm_min) << ":"
         << twoDigits(local.tm_sec) << "." << juce::String(millis).paddedLeft('0', 3);

    const long offset = local.tm_gmtoff;
    if (offset == 0)
        return text + "Z";
    // The sign is written separately so that both parts are computed from a positive number: an
    // offset of -12600 seconds gives 3 hours and 1800 / 60 = 30 minutes, written "-03:30".
    const long magnitude = offset < 0 ? -offset : offset;
    text << (offset < 0 ? "-" : "+") << twoDigits(int(magnitude / 3600)) << ":"
         << twoDigits(int((magnitude % 3600) / 60));
    return text;
}
} // namespace veltrane::recording
