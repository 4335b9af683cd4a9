#pragma once

#include "dialogs/OverlayDialog.h"
#include "recording/TakeManifest.h"
#include "recording/ui/ReviewScrubber.h"
#include "recording/ui/ReviewUploads.h"
#include "recording/ui/RewindButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane
{
class VeltraneAudioProcessor;
}

namespace veltrane::recording::ui
{
// The editor's overlay for one take of the library: play it back with its backing stem, trim it, title and annotate
// it, suggest a mix, approve it for upload or move it to the trash. Every decision goes into the take's take.json by
// read-modify-write; no stem is ever changed. Built hidden once and reused for every take. Message thread only.
class TakeReviewModal : public veltrane::ui::OverlayDialog, private juce::Timer
{
public:
    using Scrubber = TakeReviewScrubber;

    enum class PlayState
    {
        idle,
        playing,
        stopped,
        scrubbing
    };

    static constexpr int cardW = 1400;
    static constexpr int cardH = 764;
    static constexpr int tickMs = 50;
    static constexpr double textSaveDelayMs = 700.0;
    static constexpr double mixSaveDelayMs = 350.0;

    TakeReviewModal(VeltraneAudioProcessor& processor, ReviewUploads uploads);
    ~TakeReviewModal() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    void openTake(const TakeManifest& manifest);
    void close() override;

    // Playback.
    void loadPlayers();
    void togglePlayback();
    void playFrom(double seconds);
    void rewindToStart();
    void beginScrub();
    void scrubTo(double seconds);
    void endScrub(double seconds);

    // Trim.
    void dragIn(double t);
    void dragOut(double t);
    void setIn();
    void setOut();
    void clearTrim();
    void saveTrim();
    void applyDefaultIn();
    void updateTrimSummary();

    // Notes, mix, approval and deletion.
    void noteTextChanged();
    void saveTitleAndNotes();
    void mixChanged();
    void saveSuggestedMix();
    void approve();
    juce::String deleteRefusal() const;
    void updateDeleteControls();
    void beginDelete();
    void cancelDelete();
    void confirmDelete();

    void updateButtons();

    // The high-resolution millisecond clock the saves are scheduled on; tests move it by hand.
    std::function<double()> nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // The move to the trash; tests make it fail.
    std::function<bool(const juce::File&, juce::String&)> moveToTrash;

    std::function<void()> onClosed;
    std::function<void(const juce::String&, bool)> onStatus;

    VeltraneAudioProcessor& processor;
    ReviewUploads uploader;
    TakeManifest take;
    bool hasTake = false;
    PlayState playState = PlayState::idle;
    double lengthSeconds = 0.0;
    double positionSeconds = 0.0;
    bool resumeAfterScrub = false;
    double trimIn = 0.0, trimOut = 0.0;
    double countInEnd = 0.0;
    bool inFromCountIn = false;
    double wetMixDb = 0.0, backingMixDb = 0.0;
    double mixSaveDueMs = 0.0;
    bool confirmingDelete = false;
    bool deleting = false;
    bool confirmLaidOut = false;
    double textSaveDueMs = 0.0;
    int tickCount = 0;
    juce::Rectangle<int> uploadStripBounds;

    juce::TextButton closeButton;
    Scrubber scrubber;
    juce::TextButton playButton;
    RewindButton rewindButton;
    juce::Label clockLabel;
    juce::TextButton setInButton, setOutButton, wholeTakeButton;
    juce::Label trimSummaryLabel;
    juce::Label mixHeading, wetLabel;
    juce::Slider wetSlider;
    juce::Label backingLabel;
    juce::Slider backingSlider;
    juce::Label mixNoteLabel;
    juce::TextButton deleteButton, trashButton, keepButton;
    juce::Label deleteConfirmLabel, uploadedCopiesLabel;
    juce::Label titleHeading;
    juce::TextEditor titleEditor;
    juce::Label notesHeading;
    juce::TextEditor notesEditor;
    juce::Label detailsLabel, statusLabel;
    juce::TextButton approveButton;

    juce::Rectangle<int> cardBounds() const;
    bool isApproved() const { return take.uploadState == TakeManifest::UploadState::approved; }
    juce::String takeName() const;

private:
    void setStatus(const juce::String& text, bool isError);
    void checkOnDisk();
    void stopReview();
    void paintUploadRow(juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TakeReviewModal)
};
} // namespace veltrane::recording::ui
