/*
 * Builds the review card, fills it from one take's manifest and keeps it in step with the player
 * and the take's folder. openTake() copies the manifest into take and starts a 50 ms timer; from
 * then on button and scrubber callbacks change the working fields, and updateButtons() and
 * updateTrimSummary() carry those back to the widgets. The timer follows the playhead, runs saves
 * that have come due and, about twice a second, rereads the manifest from disk. close() ends the
 * session: it saves text and mix first, then stops playback and the timer.
 */
#include "recording/ui/TakeReviewModal.h"

#include "dialogs/CloseButtonText.h"
#include "dialogs/DialogStyles.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/ClockFormat.h"
#include "recording/ui/ReviewMix.h"
#include "recording/ui/ReviewPlayback.h"
#include "recording/ui/ReviewSummary.h"
#include "recording/ui/TakeReviewTexts.h"

namespace veltrane::recording::ui
{
namespace
{
const juce::Colour errorRed { 0xffc43a30 };
const juce::Colour cautionAmber { 0xffe8a848 };
const juce::Colour successGreen { 0xff68b074 };
const juce::Colour fieldBackground { 0xff121014 };
const juce::Colour pictureBackground { 0xff0a090c };
// The cast picks the 0-255 overload of withAlpha. A plain int literal would be ambiguous between
// that one and the float overload, which takes 0 to 1. 0xb2 is 178 of 255, about 70% opaque.
const juce::Colour normalText = juce::Colours::white.withAlpha((juce::uint8) 0xb2);

juce::Colour white(juce::uint8 alpha) { return juce::Colours::white.withAlpha(alpha); }

// juce::String's plain const char* constructor expects ASCII, so text that may hold other
// characters has to come through here.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

void styleLabel(juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                juce::Justification justification)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(justification);
    // An empty border removes the label's default inset, so its text starts exactly at the x given
    // in resized() and lines up with the widgets around it.
    label.setBorderSize({});
}

void styleHeading(juce::Label& label, const juce::String& text)
{
    styleLabel(label, text, fonts::bold(11.0f), Theme::gold, juce::Justification::centredLeft);
}

// On and off states get the same colours, so the button's face does not depend on its toggle
// state.
void styleFaceButton(juce::TextButton& button, juce::Colour face)
{
    button.setColour(juce::TextButton::buttonColourId, face);
    button.setColour(juce::TextButton::buttonOnColourId, face);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
}

// Each channel c becomes 255 - (255 - c) / 1.35.
juce::Colour brightened(juce::Colour c)
{
    // Moves a channel towards 255 without ever passing it, so the cast back to 8 bits cannot
    // overflow. errorRed's red 196 becomes 255 - 59 / 1.35 = 211, and its green 58 becomes 109;
    // alpha is left as it was.
    const auto lift = [](juce::uint8 v) { return (juce::uint8) juce::roundToInt(255.0 - (255.0 - v) / 1.35); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

void styleMixSlider(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // The range is symmetric, so 0 dB, meaning no suggested change, sits in the middle of the
    // track; values snap to half-decibel steps.
    slider.setRange(-mixLimitDb, mixLimitDb, 0.5);
    slider.setValue(0.0, juce::dontSendNotification);
    // A double-click returns to 0 dB, and so does a single click with Alt held.
    slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 62, 20);
    slider.setTextValueSuffix(" dB");
    slider.setColour(juce::Slider::trackColourId, Theme::accent.withAlpha((juce::uint8) 0x80));
    slider.setColour(juce::Slider::backgroundColourId, fieldBackground);
    slider.setColour(juce::Slider::thumbColourId, Theme::accent);
    slider.setColour(juce::Slider::textBoxTextColourId, white(0xcc));
    slider.setColour(juce::Slider::textBoxOutlineColourId, Theme::border.withAlpha((juce::uint8) 0x4c));
}

void styleEditor(juce::TextEditor& editor, const char* placeholder)
{
    veltrane::ui::styleTextEditor(editor);
    editor.setTextToShowWhenEmpty(utf8(placeholder), white(0x59));
}

// What the uploader and the recorder change on disk while the dialog is open.
bool uploadFieldsDiffer(const TakeManifest& a, const TakeManifest& b)
{
    // The file counts are compared first, which lets the loop below index both lists with the same
    // i.
    if (a.uploadState != b.uploadState || a.status != b.status || a.files.size() != b.files.size())
        return true;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].uploaded != b.files[i].uploaded)
            return true;
    return false;
}
} // namespace

// Does all the one-time work: texts, colours, child components and callbacks. Nothing here depends
// on a take; openTake() fills in the values later, so the same widgets serve one take after
// another. The processor is held by reference and must outlive the dialog.
TakeReviewModal::TakeReviewModal(VeltraneAudioProcessor& owner, ReviewUploads uploads)
    : OverlayDialog(cardW, cardH), processor(owner), uploader(std::move(uploads))
{
    moveToTrash = [](const juce::File& folder, juce::String& error) { return moveTakeToTrash(folder, error); };

    closeButton.setButtonText(utf8(veltrane::ui::closeButtonText));
    playButton.setButtonText(utf8(reviewText::play));
    styleFaceButton(playButton, Theme::accent.withAlpha((juce::uint8) 0x3d));
    playButton.setTooltip(utf8(reviewText::playTip));
    rewindButton.setButtonText(utf8(reviewText::rewind));
    rewindButton.setTooltip(utf8(reviewText::rewindTip));
    styleLabel(clockLabel, "00:00.0 / 00:00.0", fonts::bold(19.0f), white(0xd9), juce::Justification::centredLeft);
    setInButton.setButtonText("Set in");
    setInButton.setTooltip(utf8(reviewText::setInTip));
    setOutButton.setButtonText("Set out");
    setOutButton.setTooltip(utf8(reviewText::setOutTip));
    wholeTakeButton.setButtonText("Whole take");
    wholeTakeButton.setTooltip(utf8(reviewText::wholeTakeTip));
    // The elements of a braced list must share one type for the loop to deduce it, hence the cast
    // of the RewindButton pointer to its TextButton base.
    for (juce::TextButton* button : { static_cast<juce::TextButton*>(&rewindButton), &setInButton, &setOutButton,
                                      &wholeTakeButton, &deleteButton, &keepButton })
        veltrane::ui::styleSecondaryButton(*button);
    styleLabel(trimSummaryLabel, {}, fonts::plain(12.5f), Theme::accent.withAlpha((juce::uint8) 0xe6),
               juce::Justification::centredLeft);
    styleHeading(mixHeading, "SUGGESTED MIX");
    styleLabel(wetLabel, "You", fonts::plain(12.0f), white(0xbf), juce::Justification::centredLeft);
    styleLabel(backingLabel, "Track", fonts::plain(12.0f), white(0xbf), juce::Justification::centredLeft);
    styleMixSlider(wetSlider);
    styleMixSlider(backingSlider);
    wetSlider.setTooltip(utf8(reviewText::wetTip));
    backingSlider.setTooltip(utf8(reviewText::backingTip));
    styleLabel(mixNoteLabel, utf8(reviewText::mixNote), fonts::plain(11.0f), white(0x73),
               juce::Justification::topLeft);
    deleteButton.setButtonText(utf8(reviewText::deleteLabel));
    // Comes after the loop that applies the secondary style, so this text colour is the one that
    // stays.
    deleteButton.setColour(juce::TextButton::textColourOffId, brightened(errorRed));
    deleteButton.setTooltip(utf8(reviewText::deleteTip));
    trashButton.setButtonText(reviewText::moveToTrash);
    styleFaceButton(trashButton, errorRed.withAlpha((juce::uint8) 0x57));
    keepButton.setButtonText(reviewText::keepIt);
    styleLabel(deleteConfirmLabel, {}, fonts::plain(11.5f), cautionAmber, juce::Justification::centredLeft);
    styleLabel(uploadedCopiesLabel, utf8(reviewText::uploadedCopies), fonts::plain(11.0f), white(0x8c),
               juce::Justification::centredLeft);
    styleHeading(titleHeading, "TITLE");
    styleEditor(titleEditor, reviewText::titlePlaceholder);
    styleHeading(notesHeading, "NOTES FOR THE EDIT");
    notesEditor.setMultiLine(true, true);
    notesEditor.setReturnKeyStartsNewLine(true);
    notesEditor.setScrollbarsShown(true);
    styleEditor(notesEditor, reviewText::notesPlaceholder);
    styleLabel(detailsLabel, {}, fonts::plain(11.5f), white(0x8c), juce::Justification::topLeft);
    styleLabel(statusLabel, {}, fonts::plain(12.0f), normalText, juce::Justification::topLeft);
    approveButton.setButtonText(reviewText::approve);
    styleFaceButton(approveButton, Theme::accent.withAlpha((juce::uint8) 0x4c));
    approveButton.setTooltip(utf8(reviewText::approveTip));

    for (juce::Component* child :
         std::initializer_list<juce::Component*> { &closeButton, &scrubber, &playButton, &rewindButton, &clockLabel,
                                                   &setInButton, &setOutButton, &wholeTakeButton, &trimSummaryLabel,
                                                   &mixHeading, &wetLabel, &wetSlider, &backingLabel, &backingSlider,
                                                   &mixNoteLabel, &deleteButton, &trashButton, &keepButton,
                                                   &deleteConfirmLabel, &uploadedCopiesLabel, &titleHeading,
                                                   &titleEditor, &notesHeading, &notesEditor, &detailsLabel,
                                                   &statusLabel, &approveButton })
        addAndMakeVisible(*child);
    // These four belong to the delete confirmation. They start hidden, and resized() gives the
    // bottom three rows of the right column to them only while confirmingDelete is set.
    for (juce::Component* hidden :
         std::initializer_list<juce::Component*> { &trashButton, &keepButton, &deleteConfirmLabel,
                                                   &uploadedCopiesLabel })
        hidden->setVisible(false);

    // The callbacks capture this. The widgets that hold them are members, so they are destroyed
    // together with the dialog.
    closeButton.onClick = [this] { close(); };
    // A scrub runs as start, any number of moves, then end; the player is moved to the new
    // position at the end, not during the moves.
    scrubber.onScrubStart = [this] { beginScrub(); };
    scrubber.onScrub = [this](double t) { scrubTo(t); };
    scrubber.onScrubEnd = [this](double t) { endScrub(t); };
    // Dragging a handle changes just the working trim. The file is written once, through
    // saveTrim(), when the handle is released.
    scrubber.onInDragged = [this](double t) { dragIn(t); };
    scrubber.onOutDragged = [this](double t) { dragOut(t); };
    scrubber.onHandleReleased = [this] { saveTrim(); };
    playButton.onClick = [this] { togglePlayback(); };
    rewindButton.onClick = [this] { rewindToStart(); };
    setInButton.onClick = [this] { setIn(); };
    setOutButton.onClick = [this] { setOut(); };
    wholeTakeButton.onClick = [this] { clearTrim(); };
    approveButton.onClick = [this] { approve(); };
    deleteButton.onClick = [this] { beginDelete(); };
    keepButton.onClick = [this] { cancelDelete(); };
    trashButton.onClick = [this] { confirmDelete(); };
    // Typing goes to noteTextChanged(), while leaving a field saves at once instead of waiting for
    // the timer.
    for (auto* editor : { &titleEditor, &notesEditor })
    {
        editor->onTextChange = [this] { noteTextChanged(); };
        editor->onFocusLost = [this] { saveTitleAndNotes(); };
    }
    // Both sliders share one handler, since the two levels form one suggested mix.
    wetSlider.onValueChange = [this] { mixChanged(); };
    backingSlider.onValueChange = [this] { mixChanged(); };
}

TakeReviewModal::~TakeReviewModal()
{
    // The timer goes first so that no tick can reach the dialog while it is being taken down.
    // Playback is stopped because the processor lives on after the dialog.
    stopTimer();
    review::stop(processor);
}

// Centres the card in the component. In a 1600 x 900 window it sits at (1600 / 2 - 700, 900 / 2 -
// 382) = (100, 68). In a window smaller than the card the origin turns negative and the card is
// cut off equally on both sides.
juce::Rectangle<int> TakeReviewModal::cardBounds() const
{
    return { juce::roundToInt(getWidth() / 2.0 - cardW / 2.0), juce::roundToInt(getHeight() / 2.0 - cardH / 2.0),
             cardW, cardH };
}

// Reads the working copy of the manifest, not the title field, and falls back to the slug for an
// untitled take.
juce::String TakeReviewModal::takeName() const { return take.title.isNotEmpty() ? take.title : take.slug; }

void TakeReviewModal::setStatus(const juce::String& text, bool isError)
{
    statusLabel.setColour(juce::Label::textColourId, isError ? errorRed : normalText);
    statusLabel.setText(text, juce::dontSendNotification);
}

// Leaves the state at idle, which means nothing is loaded. This differs from stopped, where the
// players are loaded and can start at once, so loadPlayers() has to run again before the take can
// play.
void TakeReviewModal::stopReview()
{
    review::stop(processor);
    playState = PlayState::idle;
}

// Switches the dialog to a take, whether it was hidden or already showing another one. Fields are
// filled before open() shows the card; players are loaded after it, and whatever depends on the
// take's length follows that.
void TakeReviewModal::openTake(const TakeManifest& manifest)
{
    // The previous take may still be playing, so it is stopped before its manifest is replaced.
    if (hasTake)
        stopReview();
    take = manifest;
    hasTake = true;
    // A take without a trim gets 0 and 0: start at the beginning, no out point. A stored trim of
    // 2.5 to 40 gives trimIn 2.5 and trimOut 40. loadPlayers() may still replace trimIn with a
    // default.
    trimIn = take.trim.has_value() ? take.trim->startSeconds : 0.0;
    trimOut = take.trim.has_value() ? take.trim->endSeconds : 0.0;
    countInEnd = 0.0;
    inFromCountIn = false;
    wetMixDb = take.mix.has_value() ? take.mix->wetDb : 0.0;
    backingMixDb = take.mix.has_value() ? take.mix->backingDb : 0.0;
    // Set without notification, because otherwise loading a take would reach mixChanged() as if
    // the user had moved the slider.
    wetSlider.setValue(sanitiseMixDb(wetMixDb), juce::dontSendNotification);
    backingSlider.setValue(sanitiseMixDb(backingMixDb), juce::dontSendNotification);
    mixSaveDueMs = 0.0;
    confirmingDelete = false;
    updateDeleteControls();
    deleting = false;
    // Silent for the same reason as the sliders: filling the fields must not count as typing.
    titleEditor.setText(take.title, juce::dontSendNotification);
    notesEditor.setText(take.notes, juce::dontSendNotification);
    textSaveDueMs = 0.0;
    open();
    loadPlayers();
    // Has to follow loadPlayers(), which sets lengthSeconds for this take; before that call it
    // would still hold the previous take's length.
    detailsLabel.setText(takeSummaryLines(take, processor.takeSampleRate, lengthSeconds).joinIntoString("\n"),
                         juce::dontSendNotification);
    updateTrimSummary();
    updateButtons();
    startTimer(tickMs);
    repaint();
}

// The order matters. Both saves run while take and hasTake still describe the open take, then
// playback and the timer stop, and onClosed comes last so that the owner sees a dialog that is
// already hidden and has no take.
void TakeReviewModal::close()
{
    saveTitleAndNotes();
    saveSuggestedMix();
    stopReview();
    stopTimer();
    setVisible(false);
    hasTake = false;
    if (onClosed)
        onClosed();
}

// A click outside the card works like Escape: it backs out of a pending delete confirmation first,
// and a second click closes the dialog. Clicks on the card itself do nothing here.
void TakeReviewModal::mouseDown(const juce::MouseEvent& event)
{
    if (cardBounds().contains(event.getEventRelativeTo(this).getPosition()))
        return;
    if (confirmingDelete)
        cancelDelete();
    else
        close();
}

bool TakeReviewModal::keyPressed(const juce::KeyPress& key)
{
    // Escape is handled before Space and whatever has the focus, so any Escape press that arrives
    // here is consumed.
    if (isBareEscape(key))
    {
        if (confirmingDelete)
            cancelDelete();
        else
            close();
        return true;
    }
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey && !mods.isShiftDown() && !mods.isCtrlDown()
        && !mods.isAltDown())
    {
        // Space belongs to the text while one of the editors has the focus. isParentOf() is needed
        // because the focus may sit on a component inside the editor. Returning false leaves the
        // key unconsumed.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        for (auto* editor : { &titleEditor, &notesEditor })
            if (focused != nullptr && (focused == editor || editor->isParentOf(focused)))
                return false;
        // With no active playback nothing toggles, but the key is still consumed and does not
        // travel on to whatever lies behind the overlay.
        if (review::isActive(processor))
            togglePlayback();
        return true;
    }
    return false;
}

// Derives every enabled state and label from the current fields, so it can be called at any time
// and in any order after a change. Code that changes playState, the trim, the approval or the
// take's status calls it afterwards to bring the widgets in line.
void TakeReviewModal::updateButtons()
{
    const bool recording = processor.takeRecorder.getState() == RecState::recording;
    const bool active = review::isActive(processor);
    const bool playable = active && !recording;
    // Seeking and trimming need a known length as well as an active player; Play needs only the
    // latter.
    const bool seekable = playable && lengthSeconds > 0.0;
    const auto playText = utf8(playState == PlayState::playing ? reviewText::pause : reviewText::play);
    if (playButton.getButtonText() != playText)
    {
        playButton.setButtonText(playText);
        playButton.repaint();
    }
    playButton.setEnabled(playable);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &rewindButton, &scrubber, &setInButton,
                                                                         &setOutButton })
        c->setEnabled(seekable);
    // Offered only while there is a trim to clear.
    wholeTakeButton.setEnabled(seekable && (trimIn > 0.0 || trimOut > 0.0));
    // Approval freezes the mix, the title and the notes; the text fields become read-only below so
    // that they can still be read and copied.
    wetSlider.setEnabled(playable && !isApproved());
    backingSlider.setEnabled(playable && !isApproved());
    // Only a complete take can be approved, so an aborted one keeps this button disabled however
    // long the dialog stays open.
    approveButton.setEnabled(hasTake && !isApproved() && !recording && take.status == takeStatusComplete);
    const auto approveText = utf8(isApproved() ? reviewText::queued : reviewText::approve);
    if (approveButton.getButtonText() != approveText)
    {
        approveButton.setButtonText(approveText);
        approveButton.repaint();
    }
    titleEditor.setReadOnly(isApproved());
    notesEditor.setReadOnly(isApproved());
    updateDeleteControls();
}

void TakeReviewModal::resized()
{
    const auto card = cardBounds();
    // Coordinates are relative to the card's top left corner, so the layout stays the same
    // wherever cardBounds() places it.
    const auto at = [&](juce::Component& c, int x, int y, int w, int h) {
        c.setBounds(card.getX() + x, card.getY() + y, w, h);
    };
    // Sets where the details, upload strip and status end. Normally e is 226: details fill 420 to
    // 602, the strip 614 to 638 and the status 646 to 682, just above Approve at 692. While
    // confirming, e is 136: all of it ends at 592, which frees 600 to 681 for the confirmation
    // rows.
    const int e = confirmingDelete ? 136 : 226;
    at(closeButton, 1362, 12, 26, 26);
    at(scrubber, 28, 628, 888, 44);
    at(rewindButton, 28, 680, 38, 34);
    at(playButton, 72, 680, 112, 34);
    at(clockLabel, 196, 680, 178, 34);
    at(setInButton, 386, 682, 74, 30);
    at(setOutButton, 466, 682, 74, 30);
    at(wholeTakeButton, 546, 682, 98, 30);
    at(trimSummaryLabel, 28, 720, 888, 16);
    at(titleHeading, 942, 76, 430, 16);
    at(titleEditor, 942, 92, 430, 34);
    at(notesHeading, 942, 140, 430, 16);
    at(notesEditor, 942, 156, 430, 132);
    at(mixHeading, 942, 302, 430, 16);
    at(wetLabel, 942, 322, 48, 24);
    at(wetSlider, 990, 322, 382, 24);
    at(backingLabel, 942, 350, 48, 24);
    at(backingSlider, 990, 350, 382, 24);
    at(mixNoteLabel, 942, 378, 430, 30);
    at(deleteButton, 1268, 698, 104, 32);
    at(approveButton, 942, 692, 316, 44);
    if (confirmingDelete)
    {
        at(trashButton, 942, 653, 136, 28);
        at(keepButton, 1086, 653, 92, 28);
        at(uploadedCopiesLabel, 942, 630, 430, 18);
        at(deleteConfirmLabel, 942, 600, 430, 30);
    }
    at(statusLabel, 942, 420 + e, 430, 36);
    // The strip is painted, not a child component, so its rectangle is kept in the dialog's own
    // coordinates for paintUploadRow().
    uploadStripBounds = { card.getX() + 942, card.getY() + 388 + e, 430, 24 };
    at(detailsLabel, 942, 420, 430, e - 44);
}

void TakeReviewModal::paint(juce::Graphics& g)
{
    // Draws what has no child component: the dimmed backdrop, the card, headings, badge, picture
    // area and upload strip. Its offsets repeat those of resized(), for example 28 for the left
    // margin and 888 for the width shared with the scrubber, so the two have to be changed
    // together.
    const float x = float(getWidth()) / 2.0f - cardW / 2.0f;
    const float y = float(getHeight()) / 2.0f - cardH / 2.0f;
    const juce::Rectangle<float> card(x, y, float(cardW), float(cardH));

    g.setColour(juce::Colour(0xc7000000));
    g.fillRect(getLocalBounds());
    juce::Path outline;
    outline.addRoundedRectangle(card, 20.0f);
    juce::DropShadow(juce::Colour(0xa6000000), 34, { 0, 12 }).drawForPath(g, outline);
    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 0.0f, card.getY(), Theme::panelBottom, 0.0f,
                                           card.getBottom(), false));
    g.fillPath(outline);
    g.setColour(Theme::border.withAlpha((juce::uint8) 0x40));
    g.drawRoundedRectangle(card.reduced(0.75f), 19.5f, 1.0f);

    g.setColour(Theme::gold);
    g.setFont(fonts::bold(13.0f));
    g.drawText(reviewText::heading, juce::Rectangle<float>(x + 28, y + 22, 1344, 18), juce::Justification::centredLeft);

    g.setFont(fonts::bold(10.5f));
    // Aborted wins over approved, both in this colour choice and in the badge text below; the two
    // must test in the same order or colour and word would disagree.
    if (take.status == takeStatusAborted)
        g.setColour(cautionAmber);
    else if (isApproved())
        g.setColour(successGreen);
    else
        g.setColour(white(0x80));
    const char* badge = take.status == takeStatusAborted ? "ABORTED" : isApproved() ? "APPROVED" : "NOT SENT";
    g.drawText(badge, juce::Rectangle<float>(x + 1252, y + 40, 120, 20), juce::Justification::centredRight);

    g.setColour(white(0xdb));
    g.setFont(fonts::bold(15.0f));
    // The name may take 1224 pixels from x + 28, which ends at x + 1252, exactly where the badge
    // starts. A longer title is shortened with an ellipsis instead of running into it.
    g.drawText(takeName(), juce::Rectangle<float>(x + 28, y + 40, 1224, 20), juce::Justification::centredLeft, true);

    const juce::Rectangle<float> picture(x + 28, y + 76, 888, 518);
    g.setColour(pictureBackground);
    g.fillRoundedRectangle(picture, 8.0f);
    g.setColour(Theme::border.withAlpha((juce::uint8) 0x47));
    // Offset by half a pixel and one pixel smaller than the 888 x 518 area, so the one-pixel line
    // falls on whole pixels inside the fill.
    g.drawRoundedRectangle(picture.getX() + 0.5f, picture.getY() + 0.5f, 887.0f, 517.0f, 8.0f, 1.0f);
    g.setColour(white(0x4c));
    g.setFont(fonts::plain(13.0f));
    g.drawText(utf8(reviewText::noPicture), picture, juce::Justification::centred);

    paintUploadRow(g);
}

void TakeReviewModal::paintUploadRow(juce::Graphics& g)
{
    // The strip is empty until resized() has run once.
    if (uploadStripBounds.getWidth() <= 0 || uploadStripBounds.getHeight() <= 0)
        return;
    // No row means the uploader has nothing for this take. The text then depends on the approval:
    // an approved take is waiting, any other exists only on this machine.
    const auto row = uploader.rowFor(take.takeId);
    if (!row.has_value())
    {
        g.setColour(white(0x6b));
        g.setFont(fonts::plain(11.0f));
        g.drawText(utf8(isApproved() ? reviewText::waitingToUpload : reviewText::localOnly), uploadStripBounds,
                   juce::Justification::centredLeft, true);
        return;
    }
    // The loop below uses a chip's index to look up its file, so uploadChipBounds() must not
    // return more rectangles than the count it is given.
    const auto chips = uploadChipBounds(uploadStripBounds, int(row->files.size()));
    g.setFont(fonts::bold(10.0f));
    for (size_t i = 0; i < chips.size(); ++i)
    {
        const auto& file = row->files[i];
        // These defaults describe a queued file, which is why that case below just breaks. Other
        // states set the chip and text colours together; the chip is then filled at 0x33 alpha, a
        // fifth of full strength, so the text stands out on it.
        juce::Colour colour = juce::Colours::white;
        juce::String suffix = " queued";
        juce::Colour text = white(0x6b);
        switch (file.state)
        {
            case ReviewUploads::FileState::uploading:
                colour = text = Theme::accent;
                suffix = utf8(" \xe2\x86\x91");
                break;
            case ReviewUploads::FileState::uploaded:
                colour = text = successGreen;
                suffix = " ok";
                break;
            case ReviewUploads::FileState::failed:
                colour = text = errorRed;
                suffix = " failed";
                break;
            case ReviewUploads::FileState::queued:
                break;
        }
        g.setColour(colour.withAlpha((juce::uint8) 0x33));
        g.fillRoundedRectangle(chips[i].toFloat().reduced(2.0f), 5.0f);
        g.setColour(text);
        g.drawText(file.role + suffix, chips[i], juce::Justification::centred, true);
    }
}

// Runs every 50 ms while a take is open. Work is ordered so that an ending session returns early,
// due saves come next, and the scrubber and clock are refreshed after the playhead has been read.
void TakeReviewModal::timerCallback()
{
    // A recording and a review do not run side by side: as soon as the recorder starts, the dialog
    // closes itself. The return matters, since close() has just stopped the player and dropped the
    // take.
    if (processor.takeRecorder.getState() == RecState::recording)
    {
        close();
        return;
    }
    const auto now = nowMs();
    // Due times are on the nowMs() clock, and 0 means that nothing is waiting. A save can
    // therefore run up to about one tick after its due time.
    if (textSaveDueMs > 0.0 && textSaveDueMs <= now)
        saveTitleAndNotes();
    if (mixSaveDueMs > 0.0 && mixSaveDueMs <= now)
        saveSuggestedMix();
    if (playState == PlayState::playing)
    {
        positionSeconds = review::playheadSeconds(processor);
        // The last 20 ms count as the end: with a 60 s take, 59.98 s is enough. The position is
        // set to the full length, so the next togglePlayback() sees a finished take and starts
        // again from the in point. The out point does not stop playback.
        if (lengthSeconds > 0.0 && positionSeconds >= lengthSeconds - 0.02)
        {
            positionSeconds = lengthSeconds;
            review::disarm(processor);
            playState = PlayState::stopped;
            updateButtons();
        }
    }
    updateTrimSummary();
    // The old value is compared, so this is true on every tenth tick: 10 x 50 ms, or about twice a
    // second. That keeps the disk reads well below the tick rate.
    if (tickCount++ == 9)
    {
        tickCount = 0;
        if (hasTake)
            checkOnDisk();
    }
}

void TakeReviewModal::checkOnDisk()
{
    // The folder can vanish while the dialog is open. The due times are cleared before close(),
    // because close() calls both saves and there is no longer a folder to write to. The message
    // goes to onStatus, as the dialog's own status line is about to be hidden.
    if (!take.folder.isDirectory())
    {
        textSaveDueMs = 0.0;
        mixSaveDueMs = 0.0;
        if (onStatus)
            onStatus(reviewText::goneFromDisk, false);
        close();
        return;
    }
    TakeManifest fresh;
    // A manifest that cannot be read is not treated as an error: the last good copy stays and the
    // next check tries again.
    if (!readTakeManifest(take.folder, fresh))
        return;
    // Compared before the assignments below, which would make both sides equal. Just these three
    // fields are taken over; title, notes, trim and mix stay as they are in the dialog, so edits
    // that are not saved yet are not overwritten by the file.
    const bool changed = uploadFieldsDiffer(fresh, take);
    take.files = fresh.files;
    take.uploadState = fresh.uploadState;
    take.status = fresh.status;
    if (changed)
    {
        // Approval and status decide which buttons are enabled; the repaint is for the badge and
        // the upload strip.
        updateButtons();
        repaint();
    }
}
} // namespace veltrane::recording::ui
