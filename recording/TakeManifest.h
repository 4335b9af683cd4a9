#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

namespace veltrane::recording
{
inline constexpr const char* takeStatusRecording = "recording";
inline constexpr const char* takeStatusComplete = "complete";
inline constexpr const char* takeStatusAborted = "aborted";
inline constexpr const char* takeManifestFileName = "take.json";

// The in-memory form of a take folder's take.json.
struct TakeManifest
{
    struct FileEntry
    {
        juce::String role; // "dry", "wet", "backing" or "video"
        juce::String file; // a plain file name inside the take folder
        bool uploaded = false;
    };

    struct VideoMeta
    {
        juce::String deviceName;
        double captureStartedAtMs = 0.0;
        double takeStartedAtMs = 0.0;
        juce::String format;
        int recordedWidth = 0;
        int recordedHeight = 0;
        bool cropBakedIn = false;
        double cropX = 0.0, cropY = 0.0, cropW = 1.0, cropH = 1.0; // fractions of the frame
    };

    struct Grid
    {
        double bpm = 0.0;
        int beatsPerBar = 0;
        int countInBars = 0;
        double gridStartSeconds = 0.0; // first stem sample to the first downbeat after the count-in
        bool clickDuringTake = false;
    };

    struct Trim
    {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
    };

    struct Mix
    {
        double wetDb = 0.0;
        double backingDb = 0.0;
    };

    enum class UploadState : int
    {
        notApproved = 0,
        approved = 1
    };

    juce::File folder; // not stored: where the manifest was read from and is written to
    juce::String takeId;
    juce::String title;
    juce::String notes;
    juce::String slug;
    juce::String status;
    juce::String backingTrackId;
    juce::String presetId;
    juce::String createdAt;
    double sampleRate = 0.0;
    std::vector<FileEntry> files;
    std::optional<VideoMeta> video;
    std::optional<Grid> grid;
    UploadState uploadState = UploadState::notApproved;
    std::optional<Trim> trim;
    std::optional<Mix> mix;
};

// What the take start knows when it writes the first version of a take's manifest.
struct FirstManifestInfo
{
    juce::File folder;
    juce::String title;
    juce::String prefix;
    juce::String backingTrackId;
    juce::String presetId;
    juce::Time startTime;
    double sampleRate = 0.0;
    std::optional<TakeManifest::Grid> grid;
};

// The manifest of a take that has just started: a new id, status "recording", the three stems not uploaded.
TakeManifest firstTakeManifest(const FirstManifestInfo& info);

// Writes folder/take.json, replacing any earlier one only once the new text is completely on disk.
bool writeTakeManifest(const TakeManifest& manifest);

// Reads folder/take.json into manifest. False (with error set when given) when the folder holds no usable manifest:
// a missing or unreadable file, no JSON object, an empty or malformed take_id, or a file entry naming anything but
// a plain file in the take folder.
bool readTakeManifest(const juce::File& folder, TakeManifest& manifest, juce::String* error = nullptr);

// Read-modify-write of the trim; start and end both 0 or below remove it.
bool updateTakeTrim(const juce::File& folder, double startSeconds, double endSeconds);

// A random version-4 UUID in lower case with dashes.
juce::String newTakeId();
bool isCanonicalTakeId(const juce::String& text);

// True for a single path component that names a file inside its folder: not empty, no separator, not "." or "..".
bool isPlainTakeFileName(const juce::String& name);

// The file an entry names inside the manifest's folder, or nothing when the name is not a plain file name.
std::optional<juce::File> takeFile(const TakeManifest& manifest, const TakeManifest::FileEntry& entry);

// Local time with milliseconds and the UTC offset, "2025-03-02T14:05:09.250+01:00", whatever the C locale.
juce::String formatCreatedAt(const juce::Time& time);
} // namespace veltrane::recording
