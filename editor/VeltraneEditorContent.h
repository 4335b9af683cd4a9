#pragma once

#include "dialogs/CreditsModal.h"
#include "dialogs/PedalDetailModal.h"
#include "dialogs/SaveToneModal.h"
#include "dialogs/SignalChainModal.h"
#include "dialogs/TunerModal.h"
#include "editor/AmpHeroComponent.h"
#include "editor/AmpInfoCardComponent.h"
#include "editor/HeaderBarComponent.h"
#include "editor/LinkBannerComponent.h"
#include "editor/LiveStatsFooterComponent.h"
#include "editor/OutputMeterCardComponent.h"
#include "editor/OutsideActions.h"
#include "editor/PedalCatalogue.h"
#include "editor/PedalRackComponent.h"
#include "editor/SettingsMenu.h"
#include "editor/ToneCommands.h"
#include "editor/ToneSummaryComponent.h"
#include "recording/RecState.h"
#include "recording/TakeUploader.h"
#include "recording/ui/RecordModal.h"
#include "recording/ui/TakeReviewModal.h"
#include "service/api/Response.h"
#include "service/api/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace veltrane
{
class VeltraneAudioProcessor;

// The root of the editor, laid out once at the 1520 x 800 design size and scaled by the editor window. It owns every
// child of the main view by value, wires their callbacks to its handlers, and runs the 100 ms timer that mirrors the
// processor's published state into the view. It reads the processor only through atomics and its own callbacks.
class VeltraneEditorContent : public juce::Component, public juce::Timer
{
public:
    explicit VeltraneEditorContent(VeltraneAudioProcessor& owner);
    ~VeltraneEditorContent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    // Keeps the Save Tone command's key listener on the top-level window (standalone only).
    void parentHierarchyChanged() override;

    // Handlers bound to the header.
    void showPresetFile(const juce::File& file);
    void setInputMuted(bool shouldBeMuted);
    bool isInputMuted() const;
    void onToneSaved(const juce::String& toneName);
    // The header's SAVE TONE button and the Save Tone command: a fresh save of the current settings, or the open
    // dialog brought to the front.
    void openSaveToneModal();
    // The settings menu's credits item.
    void showCredits();
    // The link banner: a link window unless an attempt runs or the account is already linked.
    void openLinkDialog();
    // The uploader's change listener: the record dialog's takes list shows the new rows.
    void refreshTakeList();
    // Opens a new account-link window for the processor's device link; tests put a recorder here.
    std::function<void()> showLinkWindow;

    // Openers of the overlay dialogs.
    void openPedalDetail(const PedalSpec& pedal);
    void openSignalChain();
    void openTuner();
    // The record dialog: shown with its timer running, the pool list fetched when it holds none.
    void openRecordPanel();
    // The processor's recorder-state callback: the record dialog's status line, warning, button and list.
    void onRecorderState(recording::RecState state, const juce::String& message);
    // A status line from the review dialog, written into the record dialog's.
    void showTakeStatus(const juce::String& text, bool isError);
    // The record dialog's review request: the review dialog opened on that take.
    void openTakeReview(const recording::TakeManifest& take);
    // The review dialog's close: the upload queue rebuilt, then the takes list.
    void onTakeApproved();

    // The gear menu: shown at the mouse, its choice handled by id (0 when dismissed).
    void onSettingsClicked();
    void handleSettingsChoice(int chosen);
    void showApiPingResult(const api::Response& reply);
    SettingsMenuState settingsMenuState() const;

    // The release on offer: the header's update buttons, one toast per editor, the release page and the dismissal.
    void showUpdateAvailable(const api::UpdateChecker::Release& release);
    void dismissUpdate();
    void openUpdatePage();

    // Message boxes, the file manager and the browser; tests replace them.
    OutsideActions outside = OutsideActions::system();

    // Whether a take is recording, for the header's REC and mute buttons; the take recorder binds it (its state is
    // recording). Unbound, no take records.
    std::function<bool()> isTakeRecording;

    VeltraneAudioProcessor& processor;
    // The release on offer; the update notice fills these.
    juce::String updateVersion;
    juce::String updatePageUrl;
    bool updateMandatory = false;
    bool updateToastShown = false;

    HeaderBarComponent header;
    AmpInfoCardComponent ampInfoCard;
    AmpHeroComponent ampHero;
    OutputMeterCardComponent outputMeterCard;
    ToneSummaryComponent toneSummary;
    LiveStatsFooterComponent liveStats;
    ui::LinkBannerComponent linkBanner;
    std::array<EffectStripComponent, pedalCount> effectStrips;
    PedalRackComponent pedalRack;
    juce::Label scrollHint;
    // The overlay dialogs (pedal detail, signal chain, credits, tuner, save tone), the take uploader and the record
    // and review dialogs follow the hint in that order, so they are destroyed before the main view.
    ui::PedalDetailModal pedalDetail;
    ui::SignalChainModal signalChain;
    ui::CreditsModal creditsModal;
    tuner::TunerModal tuner;
    ui::SaveToneModal saveToneModal;
    // Built not accepting, and nothing here turns it on; tests switch it on themselves. Built before the take
    // dialogs and destroyed after them.
    recording::TakeUploader takeUploader;
    recording::ui::RecordModal recordModal;
    recording::ui::TakeReviewModal takeReview;

    // Standalone only: the Save Tone command and the component that carries its key listener.
    bool isStandalone = false;
    std::unique_ptr<ToneCommands> toneCommands;
    juce::Component::SafePointer<juce::Component> keyListenerHost;

    static constexpr int timerIntervalMs = 100;

private:
    // Restyles the REC button for a take that started or stopped, and the mute button with it.
    void showTakeRecording(bool recording);
    void createToneCommands();
    void detachToneCommands();
    // The Save Tone command's action: the content, if it still exists, opens the save dialog.
    static void saveToneCommand(const juce::Component::SafePointer<VeltraneEditorContent>& content);
    // The tone summary while the account is linked, the link banner while it is not.
    void showAccountState();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneEditorContent)
};
} // namespace veltrane
