/*
 * Asks the service at intervals whether a preset was sent to this device and applies what arrives.
 * Each tick waits, refreshes the token through DeviceAuth or sends one poll; the reply passes
 * through handleReply() and applyPreset() to tellEditor(). The timer is stopped at the start of a
 * tick and armed again at its end or by the reply, so a path that forgets to arm it would end
 * polling for good.
 */
#include "service/auth/PresetPoller.h"

#include "engine/ToneDocument.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/PresetFeedback.h"

namespace veltrane::auth
{
namespace
{
const char* const pollPath = "/api/device/poll";
const char* const loadedTitle = "Loaded from web";
const char* const failedTitle = "Load failed";
const char* const failedMessage = "A preset arrived from the web but failed to apply.";
const char* const unnamedTone = "Saved tone";

// A member read as text: only a JSON string counts; anything else reads as empty.
juce::String textMember(const juce::var& object, const char* name)
{
    const auto& value = object.getProperty(name, juce::var());
    return value.isString() ? value.toString() : juce::String();
}

// Ids may come as text or as whole numbers; anything else is no id at all.
juce::String idMember(const juce::var& object)
{
    const auto& value = object.getProperty("id", juce::var());
    // The number 12 becomes "12"; 12.5, true and a missing id give empty text.
    if (value.isString() || value.isInt() || value.isInt64())
        return value.toString();
    return {};
}
} // namespace

juce::String presetDisplayName(const juce::var& preset)
{
    const auto title = textMember(preset, "title").trim();
    if (title.isNotEmpty())
        return title;
    const auto song = textMember(preset, "song").trim();
    const auto artist = textMember(preset, "artist").trim();
    // An artist without a song is not shown.
    if (song.isEmpty())
        return unnamedTone;
    if (artist.isEmpty())
        return song;
    return song + juce::String::fromUTF8(" \xe2\x80\x94 ") + artist;
}

PresetPoller::PresetPoller(VeltraneAudioProcessor& owner, api::ApiClient& apiClient, DeviceAuth& link)
    : processor(owner), client(apiClient), deviceAuth(link)
{
}

PresetPoller::~PresetPoller()
{
    // A reply still under way checks this flag before it touches the poller.
    alive->store(false);
    stopTimer();
}

void PresetPoller::start()
{
    if (started)
        return;
    started = true;
    startTimer(firstTickMs);
}

void PresetPoller::timerCallback() { poll(); }

void PresetPoller::poll()
{
    stopTimer();
    if (!started)
        return;

    if (!deviceAuth.hasAccountForRequests())
    {
        // Without an account no preset id from the web is kept.
        processor.setSourcePresetId({});
        startTimer(intervalMs);
        return;
    }
    if (deviceAuth.getDeviceId().isEmpty())
    {
        startTimer(intervalMs);
        return;
    }

    // While a refresh is running this block is skipped, so the tick neither sends the old token
    // nor starts a second refresh.
    if (deviceAuth.getState() == State::linked)
    {
        // Judged by the link's own clock, the one its expiry was set by.
        const auto expiry = deviceAuth.getAccessExpiresAtMs();
        // An expiry of 0 means unknown and leads to a refresh. At 1000000 a token must last until
        // 1060000 or later to be used; one ending at 1059999 is refreshed.
        if (expiry != 0 && expiry >= deviceAuth.nowMs() + minimumTokenLifeMs)
        {
            const auto url = apiUrl(pollPath).withParameter("device_id", deviceAuth.getDeviceId());
            client.getJson(
                url,
                [this, token = alive](api::Response response)
                {
                    if (!token->load())
                        return;
                    handleReply(response);
                },
                deviceAuth.getAccessToken(), requestTimeoutMs);
            return; // the reply arms the next tick
        }
        // The poll is not sent right after the refresh; a later tick sends it once the new token
        // is in. Without a refresh token the call does nothing and the next tick comes back here.
        deviceAuth.beginRefresh();
    }
    startTimer(intervalMs);
}

void PresetPoller::handleReply(const api::Response& response)
{
    if (!started)
        return;
    const auto& json = response.json;
    // The size limit is checked before any of the content is used. Errors and other statuses are
    // passed over quietly, and the next poll is the retry.
    if (response.succeeded() && response.body.getNumBytesAsUTF8() <= maximumReplyBytes && json.isObject()
        && textMember(json, "status") == "delivered")
    {
        const auto& preset = json.getProperty("preset", juce::var());
        if (preset.isObject())
            applyPreset(preset);
    }
    // Reached whether a preset was applied, ignored or failed, since nothing else arms the timer
    // after a request.
    startTimer(intervalMs);
}

void PresetPoller::applyPreset(const juce::var& preset)
{
    const auto& presetJson = preset.getProperty("preset_json", juce::var());
    // Without a document there is nothing to apply: no toast appears and the source preset id
    // stays.
    if (!presetJson.isObject())
        return;

    // A copy of its own, so nothing the reply still shares can change under the reader.
    const auto document = juce::JSON::parse(juce::JSON::toString(presetJson, true));
    const bool applied = applyPresetDocument(processor.parameters, document);
    // Set only on success, so a failed preset leaves the earlier id in place. An applied preset
    // without a usable id sets it to empty text.
    if (applied)
        processor.setSourcePresetId(idMember(preset));
    tellEditor(applied, preset);
}

void PresetPoller::tellEditor(bool applied, const juce::var& preset)
{
    // Null both when no editor is open and when the open one does not implement PresetFeedback.
    auto* feedback = dynamic_cast<PresetFeedback*>(processor.getActiveEditor());
    if (feedback == nullptr)
        return; // nothing is kept for an editor that opens later
    if (!applied)
    {
        feedback->showPresetToast(failedTitle, failedMessage, PresetFeedback::ToastKind::red);
        return;
    }
    const auto name = presetDisplayName(preset);
    feedback->showPresetToast(loadedTitle, name, PresetFeedback::ToastKind::amber);
    feedback->showPresetName(name);
}
} // namespace veltrane::auth
