/*
 * Collects a title, a description and a public flag, and posts them with the current parameters to
 * the service as a preset. openFor() resets the form, beginSave() checks title, link and token
 * before sending, and handleResponse() turns the reply into a status text, a delayed close or one
 * automatic retry. Replies and timers arrive later, so each carries the value requestGeneration
 * had when it was started; opening, closing or starting another save raises the counter, and a
 * callback with an old number does nothing. The saving flag blocks a second save meanwhile.
 */
#include "dialogs/SaveToneModal.h"

#include "dialogs/DialogStyles.h"
#include "dialogs/SaveToneRequest.h"
#include "dialogs/SaveToneTexts.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/auth/DeviceAuth.h"

namespace veltrane::ui
{
namespace text = savetonetext;

namespace
{
const juce::Colour placeholderColour = juce::Colours::white.withAlpha((juce::uint8) 0x59);
const juce::Colour errorStatusColour { 0xffe48276 };
const juce::Colour okStatusColour { 0xff8ace9e };

// The text rows of the card, relative to its top-left corner.
struct TextRow
{
    const char* text;
    int top, height;
    float size;
    bool bold;
    juce::Colour colour;
};

// The tops must stay in step with resized(): the title caption ends at 85 + 14 = 99 and its field
// starts at 105, and the description caption ends at 171 with its field at 177.
const TextRow textRows[] = {
    { text::heading, 26, 19, 13.0f, true, Theme::gold },
    { text::subtitle, 48, 15, 11.0f, false, juce::Colours::white.withAlpha((juce::uint8) 0x8c) },
    { text::titleCaption, 85, 14, 10.5f, true, Theme::gold },
    { text::descriptionCaption, 157, 14, 10.5f, true, Theme::gold },
    { text::publicNote, 319, 16, 11.0f, false, juce::Colours::white.withAlpha((juce::uint8) 0x80) },
};
constexpr int textLeft = 30;
constexpr int textWidth = 560;
constexpr int statusTop = 349;
constexpr int statusHeight = 34;

// The error member of a reply when it is a text; empty otherwise.
juce::String errorCodeOf(const api::Response& response)
{
    // A reply without a JSON object, or whose error is not a string, yields an empty text, so the
    // caller's fallback is shown instead.
    if (!response.json.isObject())
        return {};
    const auto error = response.json.getProperty("error", {});
    return error.isString() ? error.toString() : juce::String();
}

juce::String orText(const juce::String& preferred, const char* fallback)
{
    return preferred.isNotEmpty() ? preferred : utf8(fallback);
}
} // namespace

SaveToneModal::SaveToneModal(juce::AudioProcessorValueTreeState& parameterTree, api::ApiClient& apiClient,
                             auth::DeviceAuth& deviceAuth)
    : OverlayDialog(cardW, cardH), parameters(parameterTree), client(apiClient), auth(deviceAuth)
{
    // A replaceable hook, by default a JUCE timer. The timer knows nothing of the dialog's
    // lifetime, so calls to it go through afterDelayIfCurrent().
    scheduleAfter = [](int delayMs, std::function<void()> call) { juce::Timer::callAfterDelay(delayMs, std::move(call)); };

    styleTextEditor(nameEditor);
    nameEditor.setInputRestrictions(titleLimit);
    nameEditor.setTextToShowWhenEmpty(utf8(text::titlePlaceholder), placeholderColour);
    nameEditor.onTextChange = [this] { refreshLinkHint(); };
    nameEditor.onReturnKey = [this] { beginSave(); };

    // A field keeps the keyboard focus while the dialog is open; Escape must still reach the dialog and close it.
    nameEditor.setEscapeAndReturnKeysConsumed(false);

    styleTextEditor(descriptionEditor);
    descriptionEditor.setEscapeAndReturnKeysConsumed(false);
    descriptionEditor.setMultiLine(true, true);
    // Return adds a line here, while in the title field it starts the save.
    descriptionEditor.setReturnKeyStartsNewLine(true);
    descriptionEditor.setInputRestrictions(descriptionLimit);
    descriptionEditor.setTextToShowWhenEmpty(utf8(text::descriptionPlaceholder), placeholderColour);

    publicToggle.setButtonText(text::publicToggle);
    publicToggle.setColour(juce::ToggleButton::textColourId, juce::Colours::white.withAlpha((juce::uint8) 0xd1));
    publicToggle.setColour(juce::ToggleButton::tickColourId, Theme::accent);
    publicToggle.setToggleState(false, juce::dontSendNotification);

    closeButton.setButtonText(utf8(text::close));
    cancelButton.setButtonText(text::cancel);
    styleSecondaryButton(cancelButton);
    saveButton.setButtonText(text::save);
    stylePrimaryButton(saveButton, 0.15f, juce::Colour(0xff08060a));

    closeButton.onClick = [this] { close(); };
    cancelButton.onClick = [this] { close(); };
    saveButton.onClick = [this] { beginSave(); };

    for (auto* child : std::initializer_list<juce::Component*> { &nameEditor, &descriptionEditor, &publicToggle,
                                                                 &closeButton, &cancelButton, &saveButton })
        addAndMakeVisible(child);
}

// Safe pointers to this dialog are cleared later, in the base class destructor; the new number
// already turns away a callback that runs before that.
SaveToneModal::~SaveToneModal() { ++requestGeneration; }

bool SaveToneModal::isAccountLinked() const { return auth.hasAccountForRequests(); }

bool SaveToneModal::tokenIsUsable() const
{
    // An expiry of 0 counts as unusable. A token that lasts exactly minimumTokenLifeMs still
    // passes; one millisecond less does not.
    const auto expiry = auth.getAccessExpiresAtMs();
    return expiry != 0 && expiry >= auth.nowMs() + minimumTokenLifeMs;
}

void SaveToneModal::openFor(const juce::String& presetId, const juce::String& title)
{
    // The source id is kept only if an account is linked at this moment; linking while the dialog
    // is open does not bring it back.
    sourcePresetId = isAccountLinked() ? presetId : juce::String();
    saving = false;
    refreshRetried = false;
    // Cuts off replies and timers that belong to an earlier opening.
    ++requestGeneration;
    // False suppresses the change callback, so refreshLinkHint() does not run on a half-reset
    // form.
    nameEditor.setText(title, false);
    descriptionEditor.clear();
    publicToggle.setToggleState(false, juce::dontSendNotification);
    if (statusText.isNotEmpty())
    {
        statusText.clear();
        repaint();
    }
    if (!isAccountLinked())
        setStatus(utf8(text::linkHint), true);
    refreshSaveEnabled();

    // Does the showing itself rather than through open(), which would give the focus to the dialog
    // instead of the title field. Visibility comes first because focusTitle() takes the focus only
    // when the field is showing.
    setVisible(true);
    toFront(true);
    resized();
    focusTitle();
    repaint();
}

void SaveToneModal::focusTitle()
{
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
    // With everything selected, the first key typed replaces the suggested title.
    nameEditor.selectAll();
}

void SaveToneModal::close()
{
    // A request already sent is not cancelled here; its reply is merely ignored, so onSaved is not
    // called for it even if the service stored the preset.
    ++requestGeneration;
    saving = false;
    setVisible(false);
}

void SaveToneModal::setStatus(const juce::String& textToShow, bool isError)
{
    statusText = textToShow;
    statusIsError = isError;
    repaint();
}

void SaveToneModal::refreshSaveEnabled()
{
    saveButton.setEnabled(cleanUserText(nameEditor.getText()).isNotEmpty() && !saving && isAccountLinked());
}

void SaveToneModal::refreshLinkHint()
{
    // While a save runs, its progress text must survive edits to the title. Otherwise an edit
    // clears the last message, such as the one about a duplicate title, or puts the link hint back
    // when no account is linked.
    if (!saving)
    {
        if (isAccountLinked())
        {
            if (statusText.isNotEmpty())
                setStatus({}, false);
        }
        else
        {
            setStatus(utf8(text::linkHint), true);
        }
    }
    refreshSaveEnabled();
}

void SaveToneModal::afterDelayIfCurrent(int delayMs, int generation, std::function<void()> call)
{
    // The pointer is tested before the generation, since reading the counter needs a living
    // dialog. The same test makes it valid for the passed calls to capture a plain this.
    scheduleAfter(delayMs, [safe = juce::Component::SafePointer<SaveToneModal>(this), generation,
                            call = std::move(call)] {
        if (safe != nullptr && safe->requestGeneration == generation)
            call();
    });
}

void SaveToneModal::beginSave()
{
    // Needed although the button is disabled during a save: Return in the title field calls this
    // directly.
    if (saving)
        return;
    const auto title = cleanUserText(nameEditor.getText());
    if (title.isEmpty())
    {
        setStatus(utf8(text::noTitle), true);
        return;
    }

    if (isAccountLinked() && auth.getState() == auth::State::linked)
    {
        // A token too close to its expiry is not sent. The refresh starts and control falls
        // through to the reconnect message below; the save is not queued, so the user has to press
        // Save again.
        if (!tokenIsUsable())
            auth.beginRefresh();
        else
        {
            const auto token = auth.getAccessToken();
            saving = true;
            refreshSaveEnabled();
            setStatus(utf8(text::saving), false);
            const auto description = cleanUserText(descriptionEditor.getText());
            const auto body = buildSaveToneRequest(parameters, title, description, publicToggle.getToggleState(),
                                                   sourcePresetId, juce::Time::currentTimeMillis());
            // Raised before posting so that the reply carries this attempt's number, and a close
            // timer left from an earlier success no longer matches.
            const int generation = ++requestGeneration;
            client.postJson(
                apiUrl("/api/presets/custom"), body,
                [safe = juce::Component::SafePointer<SaveToneModal>(this), generation](api::Response response) {
                    if (safe != nullptr && safe->requestGeneration == generation)
                        safe->handleResponse(response);
                },
                token);
            return;
        }
    }

    // Reached without an account, with an account whose state is not linked, or after a refresh
    // was started above.
    setStatus(utf8(isAccountLinked() ? text::reconnectFirst : text::linkHint), true);
}

void SaveToneModal::handleResponse(const api::Response& response)
{
    saving = false;
    if (response.succeeded())
    {
        setStatus(utf8(text::saved), false);
        // Set directly, because refreshSaveEnabled() would enable the button again: saving is
        // already false and the title is still filled in.
        saveButton.setEnabled(false);
        if (onSaved)
            onSaved(cleanUserText(nameEditor.getText()));
        // Takes the current number, so closing or reopening the dialog during the wait keeps this
        // timer from hiding it.
        afterDelayIfCurrent(closeAfterSuccessMs, requestGeneration, [this] {
            ++requestGeneration;
            saving = false;
            setVisible(false);
        });
        return;
    }

    const auto errorCode = errorCodeOf(response);
    switch (response.status)
    {
        case 0:
            setStatus(utf8(text::unreachable), true);
            break;
        case 401:
            // One automatic retry per opening, as openFor() clears the flag. The first 401 starts
            // a refresh and waits retryAfterRefreshMs before saving again; a second 401 shows the
            // link hint.
            if (!refreshRetried)
            {
                refreshRetried = true;
                if (auth.getState() == auth::State::linked)
                    auth.beginRefresh();
                // Set again after being cleared at the top, so that neither the button nor Return
                // can start a save during the wait.
                saving = true;
                refreshSaveEnabled();
                setStatus(utf8(text::reconnecting), false);
                afterDelayIfCurrent(retryAfterRefreshMs, requestGeneration, [this] {
                    // Must be cleared first, or beginSave() would return at once. That call checks
                    // the link and reads the token and the fields afresh, so an unfinished refresh
                    // ends in a message rather than a request with the old token.
                    saving = false;
                    beginSave();
                });
                return;
            }
            setStatus(utf8(text::linkHint), true);
            break;
        case 403:
            setStatus(orText(errorCode, text::forbidden), true);
            break;
        case 404:
            setStatus(orText(errorCode, text::notSupported), true);
            break;
        case 409:
            setStatus(utf8(text::duplicate), true);
            // Selects the rejected title so that another can be typed over it.
            focusTitle();
            break;
        default:
            setStatus(orText(errorCode, text::failed), true);
            break;
    }
    // Lets the user try again after a failure, provided the title and the link still allow it.
    refreshSaveEnabled();
}

void SaveToneModal::paint(juce::Graphics& g)
{
    paintCardLook(g);
    const auto card = getCardBounds();
    const int x = card.getX() + textLeft;
    for (const auto& row : textRows)
    {
        g.setColour(row.colour);
        g.setFont(row.bold ? fonts::bold(row.size) : fonts::plain(row.size));
        g.drawText(utf8(row.text), x, card.getY() + row.top, textWidth, row.height,
                   juce::Justification::centredLeft, true);
    }
    if (statusText.isNotEmpty())
    {
        g.setColour(statusIsError ? errorStatusColour : okStatusColour);
        g.setFont(fonts::plain(12.0f));
        // The text may wrap to two lines within the 34 px, which end at 383, above the buttons at
        // 428.
        g.drawFittedText(statusText, x, card.getY() + statusTop, textWidth, statusHeight,
                         juce::Justification::topLeft, 2);
    }
}

void SaveToneModal::resized()
{
    const auto card = getCardBounds();
    const auto at = [&card](int x, int y, int w, int h) { return juce::Rectangle<int>(card.getX() + x, card.getY() + y, w, h); };
    closeButton.setBounds(getCloseButtonBounds());
    nameEditor.setBounds(at(30, 105, 560, 34));
    descriptionEditor.setBounds(at(30, 177, 560, 96));
    publicToggle.setBounds(at(30, 293, 560, 24));
    cancelButton.setBounds(at(354, 428, 96, 32));
    // Ends at 460 + 130 = 590, flush with the right edge of the fields at 30 + 560.
    saveButton.setBounds(at(460, 428, 130, 32));
}
} // namespace veltrane::ui
