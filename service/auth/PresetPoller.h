#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace veltrane
{
class VeltraneAudioProcessor;
}

namespace veltrane::api
{
class ApiClient;
struct Response;
} // namespace veltrane::api

namespace veltrane::auth
{
class DeviceAuth;

// Fetches the preset the user picked in the browser for this device and applies it to the plug-in's parameters.
// A one-shot timer that every tick, or the reply of the one request in flight, arms again. Message thread only.
class PresetPoller : public juce::Timer
{
public:
    static constexpr int firstTickMs = 1;
    static constexpr int intervalMs = 7000;
    static constexpr int requestTimeoutMs = 30000;
    // A token with less left than this is refreshed instead of used.
    static constexpr juce::int64 minimumTokenLifeMs = 60000;
    // A tone document is a few kilobytes; a reply far larger than that is not one.
    static constexpr std::size_t maximumReplyBytes = 256 * 1024;

    PresetPoller(VeltraneAudioProcessor& processor, api::ApiClient& client, DeviceAuth& deviceAuth);
    ~PresetPoller() override;

    // Arms the first tick; only the first call does anything.
    void start();
    bool isStarted() const { return started; }

    void timerCallback() override;

private:
    void poll();
    void handleReply(const api::Response& response);
    void applyPreset(const juce::var& preset);
    void tellEditor(bool applied, const juce::var& preset);

    VeltraneAudioProcessor& processor;
    api::ApiClient& client;
    DeviceAuth& deviceAuth;
    bool started = false;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE(PresetPoller)
};

// The name a delivered preset is shown under: its trimmed title, else "song — artist", the song alone, or
// "Saved tone" when there is no song.
juce::String presetDisplayName(const juce::var& preset);
} // namespace veltrane::auth
