/*
 * Builds the dialog's controls, places and paints them on a card centred in the overlay, and
 * handles ticks, clicks and Escape. Controls are set to their starting values silently and then
 * wired to handlers that act on the processor; in the other direction, timerCallback polls the
 * recorder and the metronome and copies their state into labels and the count-in circle. Painting
 * and hit tests work from cardCorner, child bounds from its rounded form layoutCorner. The close
 * button, a click beside the card and Escape all end in tryClose, which refuses while a take is
 * recording.
 */
#include "recording/ui/RecordModal.h"

#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/ClockFormat.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordTexts.h"

#include <cmath>

namespace veltrane::recording::ui
{
namespace
{

using colours::white;

void styleHeading(juce::Label& label, const char* text)
{
    label.setText(utf8(text), juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, Theme::gold);
    label.setFont(juce::Font(11.0f, juce::Font::bold));
}

void styleLabel(juce::Label& label, float height, bool bold, juce::Justification justification, juce::Colour colour)
{
    label.setFont(juce::Font(height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType(justification);
    label.setColour(juce::Label::textColourId, colour);
}

void styleList(juce::ListBox& list, int rowHeight)
{
    list.setColour(juce::ListBox::backgroundColourId, colours::field);
    list.setColour(juce::ListBox::outlineColourId, Theme::border.withAlpha(static_cast<juce::uint8>(0x59)));
    list.setOutlineThickness(1);
    list.setRowHeight(rowHeight);
}

// The starting state is set without notification, so building the dialog does not run a toggle's
// handler.
void styleToggle(juce::ToggleButton& toggle, const char* text, const char* tip, bool on)
{
    toggle.setButtonText(utf8(text));
    toggle.setTooltip(utf8(tip));
    toggle.setToggleState(on, juce::dontSendNotification);
    toggle.setColour(juce::ToggleButton::textColourId, white(0xd1));
    toggle.setColour(juce::ToggleButton::tickColourId, Theme::accent);
}

void styleBox(juce::ComboBox& box, const char* tip)
{
    box.setTooltip(utf8(tip));
    box.setColour(juce::ComboBox::backgroundColourId, colours::field);
    box.setColour(juce::ComboBox::outlineColourId, Theme::border.withAlpha(static_cast<juce::uint8>(0x59)));
    box.setColour(juce::ComboBox::textColourId, white(0xe0));
    box.setColour(juce::ComboBox::arrowColourId, white(0x99));
}

void styleSlider(juce::Slider& slider, double low, double high, double step, double value, const char* suffix,
                 int boxWidth)
{
    // The range has to be set before the value: a slider limits its value to the range it has at
    // that moment, so 120 BPM would be cut to the default maximum of 10.
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, boxWidth, 22);
    slider.setRange(low, high, step);
    slider.setValue(value, juce::dontSendNotification);
    slider.setTextValueSuffix(suffix);
}

void styleFilledButton(juce::TextButton& button, juce::Colour face, juce::Colour faceOn)
{
    button.setColour(juce::TextButton::buttonColourId, face);
    button.setColour(juce::TextButton::buttonOnColourId, faceOn);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
}

// Rounds half to the even integer, as the layout corner does.
int roundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// One row of the layout table: child, x, y, w, h relative to the card corner.
struct Place
{
    // Points at a member of the dialog and owns nothing; the tables live only for one call of
    // resized.
    juce::Component* child;
    int x, y, w, h;
};
} // namespace

// Starts hidden, with no timer started here. The three references are kept, so processor, client
// and link must outlive the dialog.
RecordModal::RecordModal(VeltraneAudioProcessor& owner, api::ApiClient& client, auth::DeviceAuth& link)
    : OverlayDialog(cardW, cardH), processor(owner), apiClient(client), deviceAuth(link)
{
    buildChildren();
    // Needed for keyPressed to receive Escape.
    setWantsKeyboardFocus(true);
    // The overlay takes clicks itself as well as passing them to its children; without this, a
    // click beside the card would not arrive in mouseDown.
    setInterceptsMouseClicks(true, true);
    setVisible(false);
    // Equals the level slider's starting value. buildChildren sets that slider silently and before
    // its handler exists, so the player has to be given the same -6 dB here.
    processor.backingPlayer.gainDb = -6.0f;
}

// Stops what could still run on the dialog's behalf, then clears the weak references. Replies from
// the service and the file chooser that arrive later find null and do nothing.
RecordModal::~RecordModal()
{
    stopTimer();
    stopMetronome();
    processor.stopReviewPlayback();
    // JUCE expects this before the members are destroyed; otherwise a late callback could reach a
    // half-destroyed dialog.
    masterReference.clear();
}

void RecordModal::styleSmallButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, colours::smallFace);
    button.setColour(juce::TextButton::buttonOnColourId, colours::smallFaceOn);
    button.setColour(juce::TextButton::textColourOffId, white(0xdb));
    button.setColour(juce::TextButton::textColourOnId, white(0xeb));
}

// Runs once, from the constructor. Starting values are set either without notification or before
// the handler is assigned, so no grid settings are pushed while later controls are still
// unconfigured.
void RecordModal::buildChildren()
{
    closeButton.setButtonText(utf8(recordtext::close));
    closeButton.onClick = [this] { tryClose(); };
    addAndMakeVisible(closeButton);

    styleHeading(titleHeading, recordtext::titleHeading);
    addAndMakeVisible(titleHeading);
    titleEditor.setFont(juce::Font(14.0f));
    titleEditor.setMultiLine(false);
    titleEditor.setTextToShowWhenEmpty(utf8(recordtext::titlePlaceholder), white(0x59));
    titleEditor.setColour(juce::TextEditor::backgroundColourId, colours::field);
    titleEditor.setColour(juce::TextEditor::outlineColourId, Theme::border.withAlpha(static_cast<juce::uint8>(0x59)));
    titleEditor.setColour(juce::TextEditor::textColourId, white(0xe6));
    addAndMakeVisible(titleEditor);

    styleHeading(backingHeading, recordtext::backingHeading);
    addAndMakeVisible(backingHeading);
    styleList(trackList, 34);
    addAndMakeVisible(trackList);
    for (auto* button : { &refreshButton, &chooseFileButton, &noBackingButton })
        styleSmallButton(*button);
    refreshButton.setButtonText(recordtext::refresh);
    chooseFileButton.setButtonText(utf8(recordtext::chooseFile));
    noBackingButton.setButtonText(recordtext::noBacking);
    refreshButton.onClick = [this] { fetchTracks(); };
    chooseFileButton.onClick = [this] { chooseLocalFile(); };
    noBackingButton.onClick = [this] { clearBacking(); };
    addAndMakeVisible(refreshButton);
    addAndMakeVisible(chooseFileButton);
    addAndMakeVisible(noBackingButton);
    styleLabel(backingStatusLabel, 12.0f, false, juce::Justification::centredLeft, white(0x99));
    backingStatusLabel.setText(utf8(recordtext::silence), juce::dontSendNotification);
    addAndMakeVisible(backingStatusLabel);

    styleHeading(backingLevelHeading, recordtext::backingLevelHeading);
    addAndMakeVisible(backingLevelHeading);
    styleSlider(backingLevelSlider, -40.0, 6.0, 0.5, -6.0, " dB", 64);
    backingLevelSlider.onValueChange = [this] { onBackingLevelChanged(); };
    addAndMakeVisible(backingLevelSlider);
    // On by default and without a handler: flipping it changes nothing until its state is read.
    styleToggle(syncMarkerToggle, recordtext::syncMarker, recordtext::syncMarkerTip, true);
    addAndMakeVisible(syncMarkerToggle);

    styleHeading(metronomeHeading, recordtext::metronomeHeading);
    addAndMakeVisible(metronomeHeading);
    styleToggle(clickToggle, recordtext::click, recordtext::clickTip, false);
    clickToggle.onClick = [this] { pushGridSettings(); };
    addAndMakeVisible(clickToggle);
    // The same 40 to 240 range is used as the limit when selectTrackRow takes over a track's
    // tempo; change both together.
    styleSlider(tempoSlider, 40.0, 240.0, 1.0, 120.0, " BPM", 58);
    tempoSlider.setTooltip(utf8(recordtext::tempoTip));
    tempoSlider.onValueChange = [this] { pushGridSettings(); };
    addAndMakeVisible(tempoSlider);
    // The item id is the number of beats itself, so id 4 selects "4 / 4" and the id can be read
    // back as the beat count.
    for (const int beats : { 2, 3, 4, 5, 6, 7, 8, 9, 12 })
        beatsBox.addItem(juce::String(beats) + " / 4", beats);
    beatsBox.setSelectedId(4, juce::dontSendNotification);
    styleBox(beatsBox, recordtext::beatsTip);
    beatsBox.onChange = [this] { pushGridSettings(); };
    addAndMakeVisible(beatsBox);
    // Ids are the number of bars plus one, because a ComboBox reserves id 0 for "nothing
    // selected": 1 is no count-in, 2 is one bar, 3 is two bars and 5 is four bars.
    countInBox.addItem("No count-in", 1);
    countInBox.addItem("1 bar count-in", 2);
    countInBox.addItem("2 bar count-in", 3);
    countInBox.addItem("4 bar count-in", 5);
    // Id 2 is one bar. Unlike the other metronome controls, this box gets no handler, so changing
    // it pushes no settings by itself.
    countInBox.setSelectedId(2, juce::dontSendNotification);
    styleBox(countInBox, recordtext::countInTip);
    addAndMakeVisible(countInBox);
    styleSlider(clickLevelSlider, -40.0, 0.0, 0.5, -10.0, " dB", 58);
    clickLevelSlider.setTooltip(utf8(recordtext::clickLevelTip));
    clickLevelSlider.onValueChange = [this] { pushGridSettings(); };
    addAndMakeVisible(clickLevelSlider);
    styleToggle(keepClickingToggle, recordtext::keepClicking, recordtext::keepClickingTip, false);
    keepClickingToggle.onClick = [this] { pushGridSettings(); };
    addAndMakeVisible(keepClickingToggle);

    styleFilledButton(recordButton, colours::errorRed, colours::recordOn);
    recordButton.onClick = [this] { onRecordClicked(); };
    addAndMakeVisible(recordButton);
    styleLabel(clockLabel, 26.0f, true, juce::Justification::centredLeft, white(0xd9));
    // Shown until the first tick replaces it with the recorder's own count.
    clockLabel.setText("00:00.0", juce::dontSendNotification);
    addAndMakeVisible(clockLabel);
    styleLabel(statusLabel, 12.5f, false, juce::Justification::centredLeft, colours::normalText);
    addAndMakeVisible(statusLabel);
    styleLabel(diskWarningLabel, 12.5f, true, juce::Justification::centredLeft, colours::caution);
    addAndMakeVisible(diskWarningLabel);

    styleHeading(takesHeading, recordtext::takesHeading);
    addAndMakeVisible(takesHeading);
    styleList(takeList, 46);
    addAndMakeVisible(takeList);
    styleLabel(summaryLabel, 12.0f, false, juce::Justification::topLeft, white(0xa6));
    addAndMakeVisible(summaryLabel);
    styleSmallButton(retryButton);
    retryButton.setButtonText(recordtext::retry);
    retryButton.onClick = [this] { retryUploads(); };
    addAndMakeVisible(retryButton);
    styleFilledButton(reviewButton, Theme::accent.withAlpha(static_cast<juce::uint8>(0x47)),
                      Theme::accent.withAlpha(static_cast<juce::uint8>(0x47)));
    reviewButton.setButtonText(utf8(recordtext::review));
    reviewButton.setTooltip(utf8(recordtext::reviewTip));
    reviewButton.onClick = [this] { reviewSelectedTake(); };
    addAndMakeVisible(reviewButton);
    styleSmallButton(deleteButton);
    // Must follow styleSmallButton, which sets both text colours to white shades.
    deleteButton.setColour(juce::TextButton::textColourOffId, colours::deleteText);
    deleteButton.setColour(juce::TextButton::textColourOnId, colours::deleteText);
    deleteButton.setButtonText(utf8(recordtext::deleteTake));
    deleteButton.setTooltip(utf8(recordtext::deleteTip));
    deleteButton.onClick = [this] { beginDelete(); };
    addAndMakeVisible(deleteButton);
    styleFilledButton(trashButton, colours::errorRed.withAlpha(static_cast<juce::uint8>(0x57)),
                      colours::errorRed.withAlpha(static_cast<juce::uint8>(0x57)));
    trashButton.setButtonText(recordtext::moveToTrash);
    trashButton.onClick = [this] { confirmDelete(); };
    // The confirmation's controls are added without being made visible, since the dialog opens
    // with the ordinary take buttons in the same place.
    addChildComponent(trashButton);
    styleSmallButton(keepButton);
    keepButton.setButtonText(recordtext::keepIt);
    keepButton.onClick = [this] { cancelDelete(); };
    addChildComponent(keepButton);
    styleLabel(uploadedCopiesLabel, 11.0f, false, juce::Justification::centredLeft, white(0x8c));
    uploadedCopiesLabel.setText(utf8(recordtext::uploadedCopies), juce::dontSendNotification);
    addChildComponent(uploadedCopiesLabel);
}

// Half the leftover space on each axis, which may be a fraction: an overlay 1281 wide gives x =
// 640.5 - 530 = 110.5. An overlay smaller than the card gives a negative corner, so the card is
// cut off evenly on both sides.
juce::Point<float> RecordModal::cardCorner() const
{
    return { static_cast<float>(getWidth()) * 0.5f - cardW * 0.5f, static_cast<float>(getHeight()) * 0.5f - cardH * 0.5f };
}

// Component bounds are whole pixels, so the corner is rounded once and then shared by all
// children; their distances to each other stay exact. 110.5 becomes 110 and 111.5 becomes 112, so
// the children sit at most half a pixel from the painted card.
juce::Point<int> RecordModal::layoutCorner() const
{
    const auto corner = cardCorner();
    return { roundHalfEven(corner.x), roundHalfEven(corner.y) };
}

// Besides real size changes, this has to run after confirmingDelete flips, because the row of
// buttons coming into force may still have bounds from an earlier size or none at all.
void RecordModal::resized()
{
    const auto origin = layoutCorner();
    // The left column spans x 28 to 498 and the right one 531 to 1032, leaving the same 28 pixel
    // margin on both sides of the 1060 wide card. The divider in paint runs in the gap between
    // them.
    const Place places[] = {
        { &closeButton, 1024, 10, 24, 24 },        { &titleHeading, 28, 76, 470, 16 },
        { &titleEditor, 28, 92, 470, 32 },         { &backingHeading, 28, 138, 470, 16 },
        { &trackList, 28, 154, 470, 186 },         { &refreshButton, 28, 348, 90, 30 },
        { &chooseFileButton, 126, 348, 160, 30 },  { &noBackingButton, 294, 348, 110, 30 },
        { &backingStatusLabel, 28, 384, 470, 20 }, { &backingLevelHeading, 28, 416, 470, 16 },
        { &backingLevelSlider, 28, 432, 470, 28 }, { &syncMarkerToggle, 28, 468, 470, 26 },
        { &metronomeHeading, 28, 506, 470, 16 },   { &clickToggle, 28, 522, 96, 28 },
        { &tempoSlider, 132, 522, 220, 28 },       { &beatsBox, 360, 522, 90, 28 },
        { &countInBox, 28, 558, 140, 28 },         { &clickLevelSlider, 176, 558, 180, 28 },
        { &keepClickingToggle, 28, 594, 470, 26 }, { &takesHeading, 531, 76, 501, 16 },
        { &takeList, 531, 92, 501, 446 },          { &summaryLabel, 531, 586, 501, 40 },
        { &recordButton, 28, 643, 190, 52 },       { &clockLabel, 236, 652, 150, 34 },
        { &statusLabel, 396, 636, 636, 33 },       { &diskWarningLabel, 396, 669, 636, 35 },
    };
    for (const auto& place : places)
        place.child->setBounds(origin.x + place.x, origin.y + place.y, place.w, place.h);

    // Only the set in force is placed; the other keeps its last bounds and is hidden by the take buttons.
    const Place takeButtons[] = { { &reviewButton, 531, 548, 150, 32 },
                                  { &deleteButton, 689, 550, 96, 28 },
                                  { &retryButton, 793, 550, 126, 28 } };
    // Covers the same strip under the takes list as takeButtons. Both tables need the same number
    // of rows: the conditional expression in the loop below compiles only when the two arrays have
    // one type.
    const Place confirmRow[] = { { &trashButton, 531, 550, 136, 28 },
                                 { &keepButton, 675, 550, 92, 28 },
                                 { &uploadedCopiesLabel, 777, 548, 255, 32 } };
    for (const auto& place : confirmingDelete ? confirmRow : takeButtons)
        place.child->setBounds(origin.x + place.x, origin.y + place.y, place.w, place.h);
}

// Draws from back to front: the dimming over the whole editor, the card's shadow, the card, its
// border, then texts and divider. Children are drawn on top afterwards.
void RecordModal::paint(juce::Graphics& g)
{
    const auto corner = cardCorner();
    const float cx = corner.x, cy = corner.y;
    g.fillAll(juce::Colour(0xb8000000));

    const juce::Rectangle<float> card(cx, cy, cardW, cardH);
    juce::Path outline;
    outline.addRoundedRectangle(card, cornerSize);
    // Drawn before the card is filled, so the card covers the shadow's middle and just the part
    // beyond its edge is seen.
    juce::DropShadow(juce::Colour(0x99000000), 30, { 0, 10 }).drawForPath(g, outline);
    // Both points share x = 0, which makes the gradient purely vertical from the card's top to its
    // bottom.
    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 0.0f, cy, Theme::panelBottom, 0.0f, cy + cardH, false));
    g.fillPath(outline);
    g.setColour(Theme::border.withAlpha(static_cast<juce::uint8>(0x40)));
    // A 1 pixel stroke reaches 0.5 to each side of its path; with the path moved in by 0.75 the
    // border stays 0.25 inside the card's edge.
    g.drawRoundedRectangle(card.reduced(0.75f), 19.5f, 1.0f);

    g.setColour(Theme::gold);
    g.setFont(juce::Font(13.0f, juce::Font::bold));
    g.drawText(recordtext::headline, juce::Rectangle<float>(cx + 28, cy + 22, 1004, 18).toNearestInt(),
               juce::Justification::centredLeft);
    g.setColour(white(0x8c));
    g.setFont(juce::Font(11.0f));
    g.drawText(recordtext::footnote, juce::Rectangle<float>(cx + 28, cy + 40, 1004, 15).toNearestInt(),
               juce::Justification::centredLeft);
    g.setColour(Theme::border.withAlpha(static_cast<juce::uint8>(0x33)));
    // One pixel wide at 514, about halfway between the left column's end at 498 and the right
    // column's start at 531.
    g.fillRect(juce::Rectangle<float>(cx + 514, cy + 76, 1, 548));
}

// The count-in circle spans both columns; drawn under the children, the lists would hide its number.
void RecordModal::paintOverChildren(juce::Graphics& g)
{
    const auto corner = cardCorner();
    const float cx = corner.x, cy = corner.y;
    // countInText is written by timerCallback; when it is empty nothing is drawn here.
    if (countInText.isNotEmpty())
    {
        // Centred on the card: 370 + 160 = 530 is half of 1060, and 210 + 160 = 370 is half of
        // 740.
        const juce::Rectangle<float> circle(cx + 370, cy + 210, 320, 320);
        g.setColour(juce::Colour(0x8c000000));
        g.fillEllipse(circle);
        g.setColour(Theme::accent.withAlpha(static_cast<juce::uint8>(0x73)));
        // The ring is inset by 2, so with its 3 pixel stroke the outer edge lies half a pixel
        // inside the dark disc.
        g.drawEllipse(cx + 372, cy + 212, 316, 316, 3.0f);
        // A remaining click count is drawn large in the accent colour; anything else is a word and
        // gets the smaller size to fit the circle.
        const bool digits = countInText.containsOnly("0123456789");
        g.setColour(digits ? Theme::accent : white(0xbf));
        g.setFont(juce::Font(digits ? 180.0f : 64.0f, juce::Font::bold));
        g.drawText(countInText, circle.toNearestInt(), juce::Justification::centred);
    }
}

// Polls instead of being notified: the recorder and the metronome are read through their getters
// and atomics, and their state is carried into the dialog on each tick.
void RecordModal::timerCallback()
{
    const auto& recorder = processor.takeRecorder;
    // The processor's rate can still be zero, and dividing by it would ruin the clock; 48000
    // stands in until a rate is known. At that rate 72000 recorded samples read 00:01.5.
    const double rate = processor.currentSampleRate > 0.0 ? processor.currentSampleRate : 48000.0;
    clockLabel.setText(formatClock(static_cast<double>(recorder.getRecordedSamples()) / rate),
                       juce::dontSendNotification);
    // The empty-text test makes the warning stick: once shown, later ticks leave it alone even if
    // the dropped count no longer changes.
    if (recorder.getDroppedSamples() > 0 && diskWarningLabel.getText().isEmpty())
        diskWarningLabel.setText(utf8(recordtext::diskWarning), juce::dontSendNotification);

    // Stays empty when no take is recording, which takes the circle off the screen after a stop.
    juce::String text;
    if (recorder.getState() == RecState::recording)
    {
        if (processor.metronome.countInActive.load())
            text = recordtext::ready;
        else if (const int left = processor.metronome.countInClicksRemaining.load(); left > 0)
            text = juce::String(left);
    }
    // The circle is painted, not a child, so a change needs a repaint of the whole overlay;
    // comparing first avoids doing that on every tick.
    if (text != countInText)
    {
        countInText = text;
        repaint();
    }
    updateRecordButton();
    refreshTakes();
}

// Hides the dialog without destroying it, so title, backing and metronome choices are still there
// when it is shown again.
void RecordModal::tryClose()
{
    // Closing stops the timer and the metronome, so a running take must be ended first; the
    // refusal is shown in the status line.
    if (processor.takeRecorder.getState() == RecState::recording)
    {
        setStatus(recordtext::stopBeforeClosing, true);
        return;
    }
    // Leaves the delete confirmation, so the dialog does not come back with that question still
    // open.
    cancelDelete();
    stopMetronome();
    processor.stopReviewPlayback();
    stopTimer();
    setVisible(false);
}

// Receives clicks on the overlay itself; those on a control go to the control.
void RecordModal::mouseDown(const juce::MouseEvent& event)
{
    const auto at = event.getEventRelativeTo(this).position;
    const auto corner = cardCorner();
    // Left and top edges count as inside, right and bottom ones do not. With the corner at x =
    // 110, 110 is on the card and 1170 is beside it.
    const bool inside = at.x >= corner.x && at.x < corner.x + cardW && at.y >= corner.y && at.y < corner.y + cardH;
    if (!inside)
        tryClose();
}

// Escape backs out one step at a time: an open delete confirmation is cancelled first, and the
// next press closes the dialog. Other keys are returned as unhandled.
bool RecordModal::keyPressed(const juce::KeyPress& key)
{
    if (!isBareEscape(key))
        return false;
    if (confirmingDelete)
        cancelDelete();
    else
        tryClose();
    // Also true when tryClose refused, so Escape is not passed on to a parent during a take.
    return true;
}

// Sets the colour on each call, so an error's red does not carry over to the next ordinary
// message.
void RecordModal::setStatus(const juce::String& text, bool isError)
{
    statusLabel.setText(text, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, isError ? colours::errorRed : colours::normalText);
}

void RecordModal::stopMetronome() { processor.metronome.requestStop(); }
} // namespace veltrane::recording::ui
