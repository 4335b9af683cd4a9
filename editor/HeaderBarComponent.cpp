/*
 * Builds, lays out and paints the header, and turns clicks into callbacks. State flows one way: a
 * mute click only asks for a change through onMuteToggle, and the button alters once inputMuted or
 * takeRecording has been written and updateMuteButton called. The refusal notice temporarily takes
 * over that button, guarded by a flag and a token. The optional buttons take room only while
 * visible, so resized must run again after their visibility changes.
 */
#include "editor/HeaderBarComponent.h"

#include "editor/EditorFonts.h"
#include "editor/HeaderTexts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterTable.h"

#include <EditorResources.h>

namespace veltrane
{
namespace
{
const juce::Colour white = juce::Colours::white;

void setCaptionStyle(juce::Label& label, const char* text)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, Theme::gold.withAlpha((juce::uint8) 0xe0));
    label.setFont(fonts::bold(10.0f));
}

void setButtonText(juce::TextButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}

void call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

void setButtonColours(juce::TextButton& button, juce::Colour off, juce::Colour on, juce::Colour textOff)
{
    button.setColour(juce::TextButton::buttonColourId, off);
    button.setColour(juce::TextButton::buttonOnColourId, on);
    button.setColour(juce::TextButton::textColourOffId, textOff);
}

// A child of (w, h) centred on a column, halves rounded toward zero.
juce::Rectangle<int> centredIn(juce::Rectangle<int> column, int w, int h)
{
    return { column.getX() + (column.getWidth() - w) / 2, column.getY() + (column.getHeight() - h) / 2, w, h };
}
} // namespace

void applyStandardButtonColours(juce::TextButton& button)
{
    // The text colour for the pressed state is set separately, because setButtonColours leaves it
    // alone for its other callers.
    setButtonColours(button, juce::Colour(0xff242228), juce::Colour(0xff38343c), white.withAlpha((juce::uint8) 0xdb));
    button.setColour(juce::TextButton::textColourOnId, white.withAlpha((juce::uint8) 0xeb));
}

HeaderBarComponent::HeaderBarComponent(juce::AudioProcessorValueTreeState& parameterTree)
    : parameters(parameterTree), scheduleAfter([](int delayMs, std::function<void()> call) {
          juce::Timer::callAfterDelay(delayMs, std::move(call));
      })
{
    logo = juce::ImageCache::getFromMemory(EditorResources::logo_png, EditorResources::logo_pngSize);

    setCaptionStyle(presetCaption, headertext::presetCaption);
    addAndMakeVisible(presetCaption);

    presetNameLabel.setText(headertext::noPreset, juce::dontSendNotification);
    presetNameLabel.setJustificationType(juce::Justification::centredLeft);
    presetNameLabel.setColour(juce::Label::textColourId, white.withAlpha((juce::uint8) 0xbf));
    presetNameLabel.setFont(fonts::plain(13.0f));
    // A scale of 1 forbids squeezing the letters, so a long name is cut short instead.
    presetNameLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(presetNameLabel);

    clearButton.setButtonText(headertext::clear);
    applyStandardButtonColours(clearButton);
    clearButton.onClick = [this] { clearPreset(); };
    addAndMakeVisible(clearButton);

    setCaptionStyle(inputCaption, headertext::inputCaption);
    addAndMakeVisible(inputCaption);

    const auto& sources = inputSourceNames();
    // Item ids start at 1 because a combo box reserves 0 for no selection.
    for (int i = 0; i < (int) sources.size(); ++i)
        inputSourceBox.addItem(sources[(size_t) i], i + 1);
    addAndMakeVisible(inputSourceBox);
    // The attachment selects the parameter's current value as soon as it is made, so the items
    // must already be in the box.
    inputSourceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        parameters, param::inputSource, inputSourceBox);

    addStandardButton(settingsButton, headertext::settings, nullptr, onSettings);

    muteButton.onClick = [this] { muteClicked(); };
    addAndMakeVisible(muteButton);
    // The button shows the muted state until the real one is written into the header.
    inputMuted = true;
    updateMuteButton();

    addStandardButton(recButton, headertext::rec, headertext::recTip, onRecord);
    // addStandardButton makes its button visible, so hiding has to come after it. Whoever shows
    // this button must also call resized.
    recButton.setVisible(false);
    addStandardButton(tunerButton, headertext::tuner, headertext::tunerTip, onTuner);
    addStandardButton(saveToneButton, headertext::saveTone, headertext::saveToneTip, onSaveTone);

    setButtonColours(updateButton, Theme::accent, Theme::accent.brighter(0.15f), Theme::backgroundBottom);
    updateButton.setColour(juce::TextButton::textColourOnId, Theme::backgroundBottom);
    updateButton.setTooltip(headertext::updateTip);
    updateButton.onClick = [this] { call(onUpdate); };
    // Added without being shown; this button and its dismiss button start hidden.
    addChildComponent(updateButton);

    applyStandardButtonColours(dismissUpdateButton);
    dismissUpdateButton.setButtonText(utf8(headertext::dismiss));
    dismissUpdateButton.setTooltip(utf8(headertext::dismissTip));
    dismissUpdateButton.onClick = [this] {
        // Both buttons are hidden before the layout runs, so the preset name gets their space
        // back; the callback is told last.
        updateButton.setVisible(false);
        dismissUpdateButton.setVisible(false);
        resized();
        call(onDismissUpdate);
    };
    addChildComponent(dismissUpdateButton);
}

void HeaderBarComponent::addStandardButton(juce::TextButton& button, const char* text, const char* tooltip,
                                           const std::function<void()>& callback)
{
    applyStandardButtonColours(button);
    button.setButtonText(utf8(text));
    if (tooltip != nullptr)
        button.setTooltip(utf8(tooltip));
    // The callback member is captured by reference, so a function assigned after construction is
    // still the one called. The argument must therefore be a member that outlives the button, not
    // a temporary.
    button.onClick = [&callback] { call(callback); };
    addAndMakeVisible(button);
}

// The attachment refers to the combo box and must be gone before it.
HeaderBarComponent::~HeaderBarComponent() { inputSourceAttachment.reset(); }

void HeaderBarComponent::setPresetName(const juce::String& name)
{
    // The stored name stays empty when the label shows the placeholder, so readers of presetName
    // can tell that no preset is loaded.
    presetName = name;
    presetNameLabel.setText(name.isEmpty() ? juce::String(headertext::noPreset) : name, juce::dontSendNotification);
}

void HeaderBarComponent::clearPreset()
{
    presetName.clear();
    presetNameLabel.setText(headertext::noPreset, juce::dontSendNotification);
    // An empty file tells the receiver that the preset was cleared rather than chosen.
    if (onPresetFile)
        onPresetFile(juce::File());
}

void HeaderBarComponent::muteClicked()
{
    // Unmuting is allowed at any time, even during a take. Only going from live to muted while a
    // take records is refused.
    if (inputMuted || !takeRecording)
    {
        // The editor's timer brings the processor's new state back; the header does not guess it.
        if (onMuteToggle)
            onMuteToggle(!inputMuted);
        return;
    }
    showMuteRefusal();
}

void HeaderBarComponent::showMuteRefusal()
{
    muteRefusalShowing = true;
    // Each refusal gets a new token, so only the latest timer may end the notice. With clicks at 0
    // and 1000 ms, the timer at 1800 ms finds token 2 instead of 1 and does nothing; the one at
    // 2800 ms restores the button.
    const int token = ++muteRefusalToken;
    setButtonText(muteButton, headertext::refusal);
    setButtonColours(muteButton, juce::Colour(0xff4a3a1e), juce::Colour(0xff5c4826), Theme::gold);
    muteButton.setTooltip(utf8(headertext::refusalTip));

    // The header may be deleted during the delay; the safe pointer then turns null and the call
    // returns.
    juce::Component::SafePointer<HeaderBarComponent> self(this);
    scheduleAfter(refusalMs, [self, token] {
        if (self == nullptr || self->muteRefusalToken != token)
            return;
        self->muteRefusalShowing = false;
        // The flag is cleared first, or updateMuteButton would return at once. It reads the state
        // as it is now, so changes made during the notice show up here.
        self->updateMuteButton();
    });
}

void HeaderBarComponent::updateMuteButton()
{
    // Updates that arrive during the notice must not overwrite it before its time is up.
    if (muteRefusalShowing)
        return;
    if (inputMuted)
    {
        setButtonText(muteButton, utf8(headertext::muted));
        setButtonColours(muteButton, juce::Colour(0xff962e28), juce::Colour(0xffae3a32),
                         white.withAlpha((juce::uint8) 0xf2));
        muteButton.setTooltip(utf8(headertext::mutedTip));
        return;
    }
    setButtonText(muteButton, utf8(headertext::live));
    setButtonColours(muteButton, juce::Colour(0xff242228), juce::Colour(0xff38343c), juce::Colour(0xff8ace9e));
    // During a take the tooltip says to stop it first, matching the refusal a click would get.
    muteButton.setTooltip(utf8(takeRecording ? headertext::liveRecordingTip : headertext::liveTip));
}

void HeaderBarComponent::paint(juce::Graphics& g)
{
    const int h = getHeight();
    if (logo.isValid())
    {
        // The cast drops the fraction so the logo sits on a whole pixel; a 72 px band gives y = 5.
        const juce::Rectangle<float> box(14.0f, (float) (int) (0.5f * (float) h - 31.0f), 62.0f, 62.0f);
        g.drawImage(logo, box, juce::RectanglePlacement::centred);
    }

    g.setColour(white.withAlpha((juce::uint8) 0xf2));
    g.setFont(fonts::bold(22.0f));
    g.drawText(headertext::title, juce::Rectangle<int>(88, 6, 200, 28), juce::Justification::bottomLeft, false);

    g.setColour(Theme::gold.withAlpha((juce::uint8) 0xc7));
    g.setFont(fonts::bold(10.0f));
    // A band lower than 42 px would make this height negative, so it stops at 0.
    g.drawText(headertext::maker, juce::Rectangle<int>(88, 36, 200, juce::jmax(h - 42, 0)),
               juce::Justification::topLeft, true);
}

void HeaderBarComponent::resized()
{
    // Children are cut off this area in turn, mostly from the right, so the order of the calls is
    // the order on screen. Moving one call shifts everything cut after it.
    auto area = juce::Rectangle<int>(0, 4, getWidth(), juce::jmax(getHeight() - 8, 0));
    const auto placeRight = [&area](juce::Component& child, int columnWidth, int w, int h) {
        child.setBounds(centredIn(area.removeFromRight(columnWidth), w, h));
    };

    // The logo and titles are painted here, not laid out as children.
    area.removeFromLeft(280);
    placeRight(settingsButton, 36, 36, 36);
    area.removeFromRight(8);
    placeRight(muteButton, 130, 130, 30);
    area.removeFromRight(14);
    // A hidden button takes neither its column nor its gap, so the controls to its left move right
    // by 130 px.
    if (recButton.isVisible())
    {
        placeRight(recButton, 116, 116, 30);
        area.removeFromRight(14);
    }
    placeRight(inputSourceBox, 180, 180, 34);
    area.removeFromRight(6);
    inputCaption.setBounds(area.removeFromRight(54));
    area.removeFromRight(20);
    placeRight(tunerButton, 92, 92, 30);
    area.removeFromRight(10);
    placeRight(saveToneButton, 118, 118, 30);
    area.removeFromRight(18);
    if (updateButton.isVisible() && dismissUpdateButton.isVisible())
    {
        placeRight(dismissUpdateButton, 24, 24, 26);
        area.removeFromRight(3);
    }
    if (updateButton.isVisible())
    {
        placeRight(updateButton, 124, 124, 26);
        area.removeFromRight(18);
    }
    presetCaption.setBounds(area.removeFromLeft(56));
    area.removeFromLeft(6);
    placeRight(clearButton, 70, 70, 30);
    area.removeFromRight(20);
    // The name gets whatever is left. In a 1520 px header that is 402 px, 272 with the record
    // button, 233 with both update buttons and 103 with all three.
    presetNameLabel.setBounds(centredIn(area, area.getWidth(), 24));
}
} // namespace veltrane
