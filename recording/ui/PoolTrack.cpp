/*
 * Turns the service's track-list reply into TrackItems and derives a cache file and a download
 * path from them. parseTrackList keeps whatever id the reply gives as long as it is not empty. The
 * id is checked in trackCacheFile, while trackDownloadPath only escapes it.
 */
#include "recording/ui/PoolTrack.h"

#include "recording/TakeLibrary.h"

namespace veltrane::recording::ui
{
std::vector<TrackItem> parseTrackList(const juce::var& reply)
{
    std::vector<TrackItem> result;
    // A reply that is no object, or whose "tracks" is missing or no array, gives null here and so
    // an empty list.
    const auto* list = reply.getProperty("tracks", {}).getArray();
    if (list == nullptr)
        return result;
    for (const auto& item : *list)
    {
        if (!item.isObject())
            continue;
        TrackItem track;
        track.id = item.getProperty("id", {}).toString();
        if (track.id.isEmpty())
            continue;
        track.title = item.getProperty("title", {}).toString();
        track.artistName = item.getProperty("artist_name", {}).toString();
        track.contentType = item.getProperty("content_type", {}).toString();
        track.assigned = static_cast<bool>(item.getProperty("assigned", false));
        track.bpm = static_cast<int>(item.getProperty("bpm", 0));
        result.push_back(track);
    }
    return result;
}

bool isSafeTrackId(const juce::String& id)
{
    if (id.isEmpty() || id == "." || id == "..")
        return false;
    for (const auto c : id)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

juce::String extensionForContentType(const juce::String& contentType)
{
    const auto type = contentType.toLowerCase();
    if (type == "audio/wav" || type == "audio/x-wav" || type == "audio/wave")
        return "wav";
    if (type == "audio/mp4" || type == "audio/x-m4a")
        return "m4a";
    if (type == "audio/aac")
        return "aac";
    return "mp3";
}

std::optional<juce::File> trackCacheFile(const juce::File& cacheRoot, const TrackItem& track)
{
    if (!isSafeTrackId(track.id))
        return std::nullopt;
    // The id gets its own folder, so two tracks with equal titles do not share a file.
    return cacheRoot.getChildFile(track.id).getChildFile(slugify(track.title) + "."
                                                          + extensionForContentType(track.contentType));
}

juce::String trackDownloadPath(const juce::String& id)
{
    // Slashes are escaped too: "a/b" becomes "a%2Fb" and stays one path segment.
    return "/api/content/tracks/" + juce::URL::addEscapeChars(id, true) + "/download";
}
} // namespace veltrane::recording::ui
