/*
 * Builds the JSON record that describes a take to the service, from its manifest, the roles being
 * sent and the trim state of the staged copies. takeRecordBody() sets the plain fields itself and
 * leaves grid, trim and crop to helpers, which return a void value, null in JSON, when there is
 * nothing to say. Nothing here changes the manifest.
 */
#include "recording/TakeRecordBody.h"

#include "service/api/ServiceAddress.h"

#include <cmath>

namespace veltrane::recording
{
namespace
{
juce::var textOrNull(const juce::String& text)
{
    return text.isEmpty() ? juce::var() : juce::var(text);
}

juce::var gridBlock(const TakeManifest& m, const StagedTrim& staged)
{
    if (! m.grid)
        return {};
    // The copies start later than the take, so the first downbeat comes earlier in them.
    const auto start = m.grid->gridStartSeconds - (staged.applied ? staged.startSeconds : 0.0);
    // With the downbeat at 4.0 s and 1.5 s cut from the front, this sends 2.5; a cut beyond the
    // downbeat sends 0.0, never a negative start.
    return jsonObject({ { "bpm", m.grid->bpm },
                        { "beats_per_bar", m.grid->beatsPerBar },
                        { "count_in_bars", m.grid->countInBars },
                        { "grid_start_seconds", start > 0.0 ? start : 0.0 } });
}

juce::var trimBlock(const TakeManifest& m, const StagedTrim& staged)
{
    // A trim already cut into the copies wins over the manifest's own, which is sent with applied
    // false because the audio still has its full length.
    if (staged.applied)
        return jsonObject({ { "start_seconds", staged.startSeconds },
                            { "end_seconds", staged.endSeconds },
                            { "applied", true } });
    if (m.trim && (m.trim->startSeconds > 0.0 || m.trim->endSeconds > 0.0))
        return jsonObject({ { "start_seconds", m.trim->startSeconds },
                            { "end_seconds", m.trim->endSeconds },
                            { "applied", false } });
    return {};
}

juce::var cropBlock(const TakeManifest& m, const juce::StringArray& roles)
{
    if (! m.video || ! roles.contains("video") || m.video->cropBakedIn)
        return {};
    const auto& v = *m.video;
    constexpr double tolerance = 1e-6;
    // The values are doubles, so a width of 0.9999999 still counts as the full frame and sends no
    // crop.
    const bool whole = std::abs(v.cropX) < tolerance && std::abs(v.cropY) < tolerance
                       && std::abs(v.cropW - 1.0) < tolerance && std::abs(v.cropH - 1.0) < tolerance;
    if (whole)
        return {};
    return jsonObject({ { "x", v.cropX }, { "y", v.cropY }, { "w", v.cropW }, { "h", v.cropH } });
}
} // namespace

juce::var takeRecordBody(const TakeManifest& m, const juce::StringArray& roles, const StagedTrim& staged)
{
    auto record = jsonObject({ { "take_id", m.takeId }, { "title", textOrNull(m.title) }, { "source", "app" } });
    // Points into record, which keeps the object alive until it is returned.
    auto* object = record.getDynamicObject();
    // These three keys are left out when unset, while the ones after them are always present and
    // may be null.
    if (m.backingTrackId.isNotEmpty())
        object->setProperty("backing_track_id", m.backingTrackId);
    if (m.presetId.isNotEmpty())
        object->setProperty("preset_id", m.presetId);
    // The fraction is cut off, so 44100.0 is sent as the integer 44100.
    if (m.sampleRate > 0.0)
        object->setProperty("sample_rate", static_cast<juce::int64>(m.sampleRate));
    object->setProperty("notes", textOrNull(m.notes));
    object->setProperty("grid", gridBlock(m, staged));
    object->setProperty("trim", trimBlock(m, staged));
    object->setProperty("mix", m.mix ? jsonObject({ { "wet_db", m.mix->wetDb }, { "backing_db", m.mix->backingDb } })
                                     : juce::var());
    object->setProperty("video_format",
                        m.video && m.video->format.isNotEmpty() ? juce::var(m.video->format) : juce::var());
    object->setProperty("crop", cropBlock(m, roles));
    return record;
}

juce::String uploadContentType(const juce::String& role)
{
    return role == "video" ? "video/quicktime" : "audio/wav";
}
} // namespace veltrane::recording
