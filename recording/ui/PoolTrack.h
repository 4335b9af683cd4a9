#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace veltrane::recording::ui
{
// One track of the service's backing-track pool, as the track list names it.
struct TrackItem
{
    juce::String id;
    juce::String title;
    juce::String artistName;
    juce::String contentType;
    bool assigned = false;
    int bpm = 0;
};

// The tracks of a track-list reply, in its order; items without an id are left out.
std::vector<TrackItem> parseTrackList(const juce::var& reply);

// True when the id names exactly one folder inside the cache: not empty, not "." or "..", no separator or control
// character. The service's ids are outside input.
bool isSafeTrackId(const juce::String& id);

// "mp3", "wav", "m4a" or "aac" for the media type, compared whole and lower-cased; "mp3" for any other.
juce::String extensionForContentType(const juce::String& contentType);

// cacheRoot/<id>/<slug of the title>.<extension>; none for an id that is not one safe path component.
std::optional<juce::File> trackCacheFile(const juce::File& cacheRoot, const TrackItem& track);

// "/api/content/tracks/<id>/download" with the id percent-encoded.
juce::String trackDownloadPath(const juce::String& id);
} // namespace veltrane::recording::ui
