#pragma once

#include "dialogs/OverlayDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace veltrane::api
{
class ApiClient;
struct Response;
} // namespace veltrane::api

namespace veltrane::auth
{
class DeviceAuth;
} // namespace veltrane::auth

namespace veltrane::ui
{
// Saves the current settings as a tone in the user's library on the service: a title, an optional description and
// a public switch, one request with the account's token, and one status line for the reply. A generation number
// ties every reply and delayed step to the request that caused it, so closing, reopening or a newer save silences
// all older ones. Message thread only.
class SaveToneModal : public OverlayDialog
{
public:
    SaveToneModal(juce::AudioProcessorValueTreeState& parameters, api::ApiClient& client, auth::DeviceAuth& auth);
    ~SaveToneModal() override;

    // Resets the dialog for a new save of the current settings and shows it with the title field focused and
    // selected. `sourcePresetId` is the web preset the settings came from (empty unless linked); `title` is the
    // default title, already cut to the field's limit.
    void openFor(const juce::String& sourcePresetId, const juce::String& title);
    void close() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Linked or refreshing, with an access token.
    bool isAccountLinked() const;

    std::function<void(const juce::String&)> onSaved;
    // Runs a call once on the message thread after a delay; the framework's one-shot timer unless a test replaces it.
    std::function<void(int delayMs, std::function<void()> call)> scheduleAfter;

    juce::AudioProcessorValueTreeState& parameters;
    api::ApiClient& client;
    auth::DeviceAuth& auth;
    juce::TextEditor nameEditor;
    juce::TextEditor descriptionEditor;
    juce::ToggleButton publicToggle;
    juce::TextButton closeButton;
    juce::TextButton cancelButton;
    juce::TextButton saveButton;
    juce::String sourcePresetId;
    juce::String statusText;
    bool statusIsError = false;
    bool saving = false;
    int requestGeneration = 0;
    bool refreshRetried = false;

    static constexpr int cardW = 620;
    static constexpr int cardH = 486;
    static constexpr int titleLimit = 120;
    static constexpr int descriptionLimit = 500;
    static constexpr int closeAfterSuccessMs = 1100;
    static constexpr int retryAfterRefreshMs = 1200;
    // A token with less than this left is renewed before a save instead of being sent.
    static constexpr juce::int64 minimumTokenLifeMs = 60000;

private:
    void beginSave();
    void handleResponse(const api::Response& response);
    void refreshSaveEnabled();
    void refreshLinkHint();
    void setStatus(const juce::String& text, bool isError);
    // The title field focused, when on screen, with all its text selected.
    void focusTitle();
    bool tokenIsUsable() const;
    // Calls `call` after the delay only while this dialog exists and no newer request or close happened.
    void afterDelayIfCurrent(int delayMs, int generation, std::function<void()> call);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveToneModal)
};
} // namespace veltrane::ui
