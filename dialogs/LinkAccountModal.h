#pragma once

#include "service/SafeUrlOpener.h"
#include "service/auth/DeviceAuth.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veltrane::ui
{
// Links the running plug-in to the user's account with the device-code flow: starts an attempt when built, shows
// the code to enter on the service's link page, opens that page once per attempt, and follows every link state.
// It lives in a window of its own that owns it, so it can outlive the editor and even the processor: every call
// into the link state first checks that this dialog still drives it, and a dialog whose attempt was taken over (by a
// second link window, or because the link state is gone) stops touching it and closes. Message thread only.
class LinkAccountModal : public juce::Component, public juce::Timer
{
public:
    // Opens a new dialog for `auth` in a modal window of its own, centred on the screen, and returns at once. The
    // window owns the dialog and deletes both when dismissed.
    static juce::DialogWindow* show(auth::DeviceAuth& auth, std::function<void()> onLinked);

    explicit LinkAccountModal(auth::DeviceAuth& auth);
    ~LinkAccountModal() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The link page named in the instruction: the service's host (with its port, when it names one) and "/link".
    static juce::String linkPageAddress();

    // False once this dialog's attempt was taken over; it then never touches the link state again.
    bool drivesLink() const { return attempt != nullptr && !attempt->superseded; }

    // Where the dialog copies texts, and how the safe opener starts the browser; the clipboard and a detached
    // program unless a test replaces them.
    std::function<void(const juce::String&)> copyText;
    ProgramStarter startProgram;

    auth::DeviceAuth& auth;
    std::function<void()> onLinked;
    juce::Label titleLabel;
    juce::Label instructionLabel;
    juce::Label codeLabel;
    juce::TextButton copyCodeButton, openBrowserButton, copyUrlButton;
    juce::Label statusLabel;
    juce::TextButton cancelButton, retryButton, closeButton;
    int currentState = 0;
    bool showCheckmark = false;
    int pulseFrame = 0;
    bool browserOpened = false;

    static constexpr int dialogWidth = 480;
    static constexpr int dialogHeight = 360;
    static constexpr int pulseIntervalMs = 250;

private:
    // One link attempt's hold on the link state's listener slot: set when that listener is dropped, which happens
    // when a newer attempt installs its own or when the link state is destroyed.
    struct Attempt
    {
        bool superseded = false;
    };

    struct ListenerHold;

    void startAttempt();
    auth::DeviceAuth::Listener makeListener();
    void handleStateChange(auth::State state, const juce::String& message);
    void showState(auth::State state, const juce::String& message);
    void openVerificationPage();
    void cancel();
    void retry();
    void dismiss();
    void attemptSuperseded(const std::shared_ptr<Attempt>& which);

    std::shared_ptr<Attempt> attempt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LinkAccountModal)
};
} // namespace veltrane::ui
