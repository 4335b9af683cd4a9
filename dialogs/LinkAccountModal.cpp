/*
 * Runs the dialog that links an account by device code. It starts an attempt on auth, shows each
 * state the attempt reports, and closes itself when another link takes over. States travel from
 * the listener through handleStateChange(), which moves them to the message thread, to
 * showState(), which sets labels, buttons and timer. Each attempt has a shared Attempt object,
 * held by both dialog and listener; losing the listener marks it superseded. That is why
 * startAttempt() must replace the current attempt before it calls beginLink().
 */
#include "dialogs/LinkAccountModal.h"

#include "dialogs/DialogStyles.h"
#include "dialogs/LinkAccountTexts.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "service/SafeUrlOpener.h"
#include "service/api/ServiceAddress.h"

#include <cmath>

namespace veltrane::ui
{
namespace text = linktext;

namespace
{
const juce::Colour secondaryText = juce::Colours::white.withAlpha((juce::uint8) 0xb8);

// The first of the families that is installed, in style "Regular"; the fallback otherwise.
juce::Font firstInstalled(std::initializer_list<const char*> families, float height, const juce::Font& fallback)
{
    // The list is read once, on the first call, and shared by all later ones, so fonts installed
    // while the program runs are not seen.
    static const auto installed = juce::Font::findAllTypefaceNames();
    for (const auto* family : families)
        if (installed.contains(family))
            return juce::Font(family, "Regular", height);
    return fallback;
}

juce::Font serifFont()
{
    return firstInstalled({ "Instrument Serif", "Instrument Serif Pro", "Cormorant Garamond", "Georgia" }, 26.0f,
                          fonts::plain(26.0f));
}

juce::Font monospaceFont()
{
    return firstInstalled({ "JetBrains Mono", "JetBrainsMono-Regular", "SF Mono", "Menlo", "Monaco", "Cascadia Mono",
                            "Consolas" },
                          40.0f, juce::Font(juce::Font::getDefaultMonospacedFontName(), "Regular", 40.0f));
}

void setUpLabel(juce::Label& label, const juce::String& content, const juce::Font& font, juce::Colour colour)
{
    label.setText(content, juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, colour);
}

void showButton(juce::Button& button, bool visible, bool enabled)
{
    button.setVisible(visible);
    button.setEnabled(enabled);
}
} // namespace

// Rides inside the listener that the link state keeps. The link state copies its listener to post each
// notification; those copies are passive, and only the one it keeps reports when it is dropped.
struct LinkAccountModal::ListenerHold
{
    // The hold shares ownership of the attempt but has only a weak pointer to the dialog, so it
    // can outlive the window without keeping it alive.
    ListenerHold(std::shared_ptr<Attempt> which, LinkAccountModal& owner) : attempt(std::move(which)), dialog(&owner) {}
    ListenerHold(const ListenerHold& other) : attempt(other.attempt), dialog(other.dialog), kept(false) {}
    // Moving passes on the duty to report. Without the exchange, the emptied source would still
    // count as kept, and only its null attempt would silence it.
    ListenerHold(ListenerHold&& other) noexcept
        : attempt(std::move(other.attempt)), dialog(other.dialog), kept(std::exchange(other.kept, false))
    {
    }
    ListenerHold& operator=(const ListenerHold&) = delete;
    ListenerHold& operator=(ListenerHold&&) = delete;

    // The flag is set at once, which silences the listener's remaining copies, while closing the
    // dialog waits for the message loop. The posted call takes its own copies because this object
    // is gone by then.
    ~ListenerHold()
    {
        if (!kept || attempt == nullptr)
            return;
        // This can run inside the link state's own destructor: only flag it here, and let the dialog react later.
        attempt->superseded = true;
        juce::MessageManager::callAsync([safe = dialog, which = attempt] {
            if (safe != nullptr)
                safe->attemptSuperseded(which);
        });
    }

    std::shared_ptr<Attempt> attempt;
    juce::Component::SafePointer<LinkAccountModal> dialog;
    bool kept = true;
};

// The window owns the dialog, and launchAsync() makes the window delete itself when its modal
// state ends, so the caller must not delete the returned pointer or keep it beyond that.
juce::DialogWindow* LinkAccountModal::show(auth::DeviceAuth& deviceAuth, std::function<void()> whenLinked)
{
    auto* dialog = new LinkAccountModal(deviceAuth);
    dialog->onLinked = std::move(whenLinked);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = text::windowTitle;
    options.dialogBackgroundColour = Theme::backgroundTop;
    options.content.setOwned(dialog);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    return options.launchAsync();
}

// Linking begins during construction, without waiting for the window to appear. The size is set
// last, when all children exist, so that the resized() it triggers gives them their real bounds.
LinkAccountModal::LinkAccountModal(auth::DeviceAuth& deviceAuth) : auth(deviceAuth)
{
    copyText = [](const juce::String& content) { juce::SystemClipboard::copyTextToClipboard(content); };
    startProgram = startDetachedProgram;

    setUpLabel(titleLabel, text::heading, serifFont(), juce::Colours::white.withAlpha((juce::uint8) 0xf0));
    setUpLabel(instructionLabel, text::instructionStart + linkPageAddress() + text::instructionEnd,
               fonts::plain(13.0f), juce::Colours::white.withAlpha((juce::uint8) 0xb2));
    setUpLabel(codeLabel, text::noCode, monospaceFont(), Theme::accent);
    setUpLabel(statusLabel, text::waiting, fonts::plain(13.0f), secondaryText);

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &copyCodeButton, text::copyCode }, { &openBrowserButton, text::openBrowser }, { &copyUrlButton, text::copyUrl },
        { &cancelButton, text::cancel },     { &retryButton, text::retry },             { &closeButton, text::close },
    };
    for (auto [button, label] : buttons)
        button->setButtonText(label);
    for (auto* button : { &copyCodeButton, &openBrowserButton, &copyUrlButton, &cancelButton })
        styleSecondaryButton(*button);
    for (auto* button : { &retryButton, &closeButton })
        stylePrimaryButton(*button, 0.1f, juce::Colour(0xff14120c));

    copyCodeButton.onClick = [this] {
        if (drivesLink())
            copyText(auth.getUserCode());
    };
    openBrowserButton.onClick = [this] { openVerificationPage(); };
    // toString(false) leaves out the parameters that JUCE keeps apart from the address, whereas
    // openVerificationPage() asks for them with true.
    copyUrlButton.onClick = [this] {
        if (drivesLink())
            copyText(auth.getVerificationUrl().toString(false));
    };
    cancelButton.onClick = [this] { cancel(); };
    retryButton.onClick = [this] { retry(); };
    closeButton.onClick = [this] { dismiss(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &instructionLabel, &codeLabel,
                                                                 &copyCodeButton, &openBrowserButton, &copyUrlButton,
                                                                 &statusLabel, &cancelButton, &retryButton,
                                                                 &closeButton })
        addAndMakeVisible(child);

    startAttempt();
    showState(auth::State::requestingCode, {});
    startTimer(pulseIntervalMs);
    setSize(dialogWidth, dialogHeight);
}

// The link itself is not cancelled here. The listener may live on in the link state, but its
// SafePointer is now empty, so later notifications do nothing.
LinkAccountModal::~LinkAccountModal() { stopTimer(); }

juce::String LinkAccountModal::linkPageAddress()
{
    // The authority as written: the host with any port, IPv6 brackets kept, without a user part.
    auto authority = apiBaseUrl().toString(false).fromFirstOccurrenceOf("://", false, false);
    // The path must go before the search for "@", since a path may contain one too:
    // "host:8080/a@b" is cut to "host:8080", while without the cut only "b" would remain.
    if (const int end = authority.indexOfAnyOf("/?#"); end >= 0)
        authority = authority.substring(0, end);
    return authority.fromLastOccurrenceOf("@", false, false) + "/link";
}

// The hold is captured by the lambda, so its lifetime is that of the listener. That is how the
// dialog learns it was replaced, with no separate signal from auth.
auth::DeviceAuth::Listener LinkAccountModal::makeListener()
{
    return [hold = ListenerHold(attempt, *this)](auth::State state, const juce::String& message) {
        if (hold.dialog != nullptr && !hold.attempt->superseded)
            hold.dialog->handleStateChange(state, message);
    };
}

void LinkAccountModal::startAttempt()
{
    // The new attempt must be current before the link state drops the old listener, which flags the old attempt.
    attempt = std::make_shared<Attempt>();
    auth.beginLink(makeListener());
}

void LinkAccountModal::attemptSuperseded(const std::shared_ptr<Attempt>& which)
{
    // A difference means this dialog itself began a newer attempt. A match means the listener was
    // dropped from outside, so there is nothing left to show.
    if (which != attempt)
        return;
    stopTimer();
    dismiss();
}

// The listener may be called on any thread, but components may be touched only on the message
// thread.
void LinkAccountModal::handleStateChange(auth::State state, const juce::String& message)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (drivesLink())
            showState(state, message);
        return;
    }
    // drivesLink() is asked when the posted call runs, not when it is queued, because the attempt
    // can be replaced or the dialog deleted in between.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<LinkAccountModal>(this), state, message] {
        if (safe != nullptr && safe->drivesLink())
            safe->showState(state, message);
    });
}

// Each case changes only what it names and the rest carries over from the state before, so a new
// case must also undo what its predecessors hid. For example, failed hides the instruction, and
// waitingForUser shows it again.
void LinkAccountModal::showState(auth::State state, const juce::String& message)
{
    currentState = static_cast<int>(state);
    const auto amber = Theme::accent;
    switch (state)
    {
        case auth::State::requestingCode:
            codeLabel.setText(text::noCode, juce::dontSendNotification);
            codeLabel.setColour(juce::Label::textColourId, amber.withAlpha((juce::uint8) 0x8c));
            statusLabel.setText(text::requesting, juce::dontSendNotification);
            statusLabel.setColour(juce::Label::textColourId, secondaryText);
            copyCodeButton.setEnabled(false);
            copyUrlButton.setEnabled(false);
            openBrowserButton.setVisible(false);
            cancelButton.setVisible(true);
            retryButton.setVisible(false);
            closeButton.setVisible(false);
            break;
        case auth::State::waitingForUser:
        {
            const auto code = auth.getUserCode();
            codeLabel.setText(code.isNotEmpty() ? code : juce::String(text::noCode), juce::dontSendNotification);
            codeLabel.setColour(juce::Label::textColourId, amber);
            statusLabel.setText(text::waiting, juce::dontSendNotification);
            statusLabel.setColour(juce::Label::textColourId, secondaryText);
            showButton(copyCodeButton, true, true);
            showButton(copyUrlButton, true, true);
            showButton(openBrowserButton, true, true);
            cancelButton.setVisible(true);
            retryButton.setVisible(false);
            closeButton.setVisible(false);
            instructionLabel.setVisible(true);
            // Opens the page once per attempt, even if this state is reported repeatedly; failed
            // and idle clear the flag. It must follow the status text above, because a refused
            // address replaces that text with the reason.
            if (!browserOpened)
            {
                browserOpened = true;
                openVerificationPage();
            }
            break;
        }
        case auth::State::linked:
        {
            titleLabel.setText(text::linkedHeading, juce::dontSendNotification);
            codeLabel.setText({}, juce::dontSendNotification);
            const auto email = auth.getLinkedEmail();
            statusLabel.setText(email.isNotEmpty() ? utf8(text::linkedAs) + email : utf8(text::allSet),
                                juce::dontSendNotification);
            statusLabel.setColour(juce::Label::textColourId, Theme::ok.withAlpha((juce::uint8) 0xeb));
            for (auto* button : { &copyCodeButton, &copyUrlButton, &openBrowserButton, &cancelButton, &retryButton })
                button->setVisible(false);
            closeButton.setVisible(true);
            instructionLabel.setVisible(false);
            showCheckmark = true;
            // The callback is taken out of the member before it is called, so a second linked
            // report cannot run it again.
            if (onLinked)
                std::exchange(onLinked, nullptr)();
            stopTimer();
            break;
        }
        // Only the status text changes; buttons, code and colours stay as the previous state left
        // them, and the pulse goes on.
        case auth::State::refreshing:
            statusLabel.setText(text::refreshing, juce::dontSendNotification);
            break;
        case auth::State::failed:
            titleLabel.setText(text::failedHeading, juce::dontSendNotification);
            codeLabel.setText({}, juce::dontSendNotification);
            statusLabel.setText(message.isNotEmpty() ? message : utf8(text::somethingWrong),
                                juce::dontSendNotification);
            statusLabel.setColour(juce::Label::textColourId, Theme::error.withAlpha((juce::uint8) 0xeb));
            for (auto* button : { &copyCodeButton, &copyUrlButton, &openBrowserButton, &closeButton })
                button->setVisible(false);
            cancelButton.setVisible(true);
            retryButton.setVisible(true);
            instructionLabel.setVisible(false);
            // Lets the next attempt open the browser again with its own address.
            browserOpened = false;
            stopTimer();
            break;
        // Nothing visible is reset, but paint() stops drawing the pulse, as the stored state is no
        // longer a busy one.
        case auth::State::idle:
        default:
            browserOpened = false;
            break;
    }
    resized();
    repaint();
}

void LinkAccountModal::openVerificationPage()
{
    if (!drivesLink())
        return;
    // The address came from the server: the opener refuses anything but a plain web address, and the refusal is
    // shown instead, while the code and the instruction stay up for the user to go there by hand.
    const auto refusal = openExternalUrl(auth.getVerificationUrl().toString(true), startProgram);
    if (refusal.isEmpty())
        return;
    // The message lasts only until the next state report writes its own status text.
    statusLabel.setText(refusal, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, Theme::error.withAlpha((juce::uint8) 0xeb));
    repaint();
}

// The link is cancelled only while drivesLink() holds, but the window closes either way.
void LinkAccountModal::cancel()
{
    if (drivesLink())
        auth.cancelLink();
    dismiss();
}

void LinkAccountModal::retry()
{
    if (!drivesLink())
        return;
    // Restores what the failed state changed outside the reach of later states: the heading and
    // the stopped timer. The remaining controls are set as the new attempt reports its states.
    titleLabel.setText(text::heading, juce::dontSendNotification);
    startTimer(pulseIntervalMs);
    startAttempt();
}

// The result 0 ends the modal state, which deletes the window and this dialog with it. Outside a
// DialogWindow nothing happens.
void LinkAccountModal::dismiss()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(0);
}

void LinkAccountModal::timerCallback()
{
    ++pulseFrame;
    repaint();
}

// showState() calls this from the constructor before a size is set, so sizes are clamped: at width
// 0, w would otherwise be -56.
void LinkAccountModal::resized()
{
    const int w = juce::jmax(0, getWidth() - 56);
    auto area = juce::Rectangle<int>(28, 24, w, juce::jmax(0, getHeight() - 48));
    // Takes a row and the gap below it from the top of the area, shrinking both when too little
    // height is left, so that later rows become empty instead of negative.
    const auto cut = [&area](int height, int gap) {
        auto row = area.removeFromTop(juce::jmin(height, area.getHeight()));
        area.removeFromTop(juce::jmin(gap, area.getHeight()));
        return row;
    };
    titleLabel.setBounds(cut(34, 4));
    instructionLabel.setBounds(cut(20, 18));
    codeLabel.setBounds(cut(64, 14));
    const auto buttonRow = cut(30, 20);
    const int centre = 28 + w / 2;
    // Three buttons of 110 px with 12 px gaps are centred as a group: they span -177 to -67, -55
    // to 55 and 67 to 177 around the centre.
    copyCodeButton.setBounds(centre - 177, buttonRow.getY(), 110, buttonRow.getHeight());
    openBrowserButton.setBounds(centre - 55, buttonRow.getY(), 110, buttonRow.getHeight());
    copyUrlButton.setBounds(centre + 67, buttonRow.getY(), 110, buttonRow.getHeight());
    statusLabel.setBounds(cut(22, 10));
    const auto bottom = area.removeFromBottom(juce::jmin(38, area.getHeight()));
    cancelButton.setBounds(bottom.getX(), bottom.getY(), juce::jmin(w, 110), bottom.getHeight());
    // The right button gives way to the cancel button in a narrow dialog: with w at 200 it gets 90
    // px instead of 130.
    const int rightWidth = juce::jmax(0, juce::jmin(w - 110, 130));
    const juce::Rectangle<int> right(28 + w - rightWidth, bottom.getY(), rightWidth, bottom.getHeight());
    // Retry and close can share one place because the failed state shows only the first and the
    // linked state only the second.
    retryButton.setBounds(right);
    closeButton.setBounds(right);
}

void LinkAccountModal::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(Theme::backgroundTop, 0.0f, 0.0f, Theme::backgroundBottom, 0.0f,
                                           bounds.getHeight(), false));
    g.fillRoundedRectangle(bounds, 10.0f);
    g.setColour(Theme::accentWash);
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, bounds.getWidth() - 1.0f),
                           juce::jmax(0.0f, bounds.getHeight() - 1.0f), 10.0f, 1.0f);

    const auto state = static_cast<auth::State>(currentState);
    if (state == auth::State::requestingCode || state == auth::State::waitingForUser
        || state == auth::State::refreshing)
    {
        // One pulse takes 16 timer ticks. The sine is scaled to an opacity between 0.35 and 0.90:
        // tick 0 gives 0.625, tick 4 the peak and tick 12 the low, so the dot never vanishes
        // entirely.
        const float phase = (float) (pulseFrame % 16) / 16.0f * juce::MathConstants<float>::twoPi;
        const float alpha = (std::sin(phase) * 0.5f + 0.5f) * 0.55f + 0.35f;
        const auto centre = statusLabel.getBounds().toFloat().getCentre();
        const float textWidth = statusLabel.getFont().getStringWidthFloat(statusLabel.getText());
        g.setColour(Theme::accent.withAlpha(alpha));
        // The dot is placed from the measured text, not the label's edge, so it stays 10 px left
        // of the centred words whatever their length.
        g.fillEllipse(centre.x - textWidth / 2.0f - 18.0f, centre.y - 4.0f, 8.0f, 8.0f);
    }

    if (state == auth::State::linked && showCheckmark)
    {
        // The tick takes the place of the code, whose label is emptied in the linked state but
        // keeps its bounds.
        const auto c = codeLabel.getBounds().toFloat().getCentre();
        juce::Path tick;
        tick.startNewSubPath(c.x - 20.0f, c.y);
        tick.lineTo(c.x - 4.0f, c.y + 16.0f);
        tick.lineTo(c.x + 24.0f, c.y - 16.0f);
        g.setColour(Theme::accent);
        g.strokePath(tick, juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
} // namespace veltrane::ui
