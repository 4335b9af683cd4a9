#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veltrane
{
// The 72 px band across the top of the editor: logo and product line, the last preset's name, the input selector,
// the input mute and the buttons that open the tuner, the save dialog and the settings menu. It decides nothing
// itself apart from one rule: the input cannot be muted while a take records. Buttons report through the callbacks;
// the editor content writes back what the header shows.
class HeaderBarComponent : public juce::Component
{
public:
    explicit HeaderBarComponent(juce::AudioProcessorValueTreeState& parameterTree);
    ~HeaderBarComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Shows the name, or "No preset loaded" for an empty one.
    void setPresetName(const juce::String& name);
    // Restyles the mute button from inputMuted and takeRecording; free when nothing changed.
    void updateMuteButton();
    void showMuteRefusal();

    std::function<void(const juce::File&)> onPresetFile;
    std::function<void()> onSettings;
    std::function<void(bool)> onMuteToggle;
    std::function<void()> onUpdate;
    std::function<void()> onDismissUpdate;
    std::function<void()> onRecord;
    std::function<void()> onTuner;
    std::function<void()> onSaveTone;

    juce::AudioProcessorValueTreeState& parameters;
    juce::Label presetCaption;
    juce::Label presetNameLabel;
    juce::TextButton clearButton;
    juce::Image logo;
    juce::Label inputCaption;
    juce::ComboBox inputSourceBox;
    juce::TextButton settingsButton;
    juce::TextButton muteButton;
    bool inputMuted = true;
    bool muteRefusalShowing = false;
    int muteRefusalToken = 0;
    juce::TextButton recButton;
    bool takeRecording = false;
    juce::TextButton tunerButton;
    juce::TextButton saveToneButton;
    juce::String presetName;
    juce::TextButton updateButton;
    juce::TextButton dismissUpdateButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> inputSourceAttachment;

    // Runs a call once on the message thread after a delay; the framework's one-shot timer unless a test replaces it.
    std::function<void(int delayMs, std::function<void()> call)> scheduleAfter;

    static constexpr int refusalMs = 1800;

private:
    // A plain button with the standard colours whose click calls one of the callback members.
    void addStandardButton(juce::TextButton& button, const char* text, const char* tooltip,
                           const std::function<void()>& callback);
    void clearPreset();
    void muteClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeaderBarComponent)
};

// The standard colours of the header's plain buttons.
void applyStandardButtonColours(juce::TextButton& button);
} // namespace veltrane
