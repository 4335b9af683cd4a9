#pragma once

#include "dialogs/OverlayDialog.h"
#include "recording/GridSettings.h"
#include "recording/TakeManifest.h"
#include "recording/ui/PoolTrack.h"
#include "recording/ui/RecordStates.h"
#include "recording/ui/UploadStatusView.h"
#include "service/api/Response.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane
{
class VeltraneAudioProcessor;
namespace api
{
class ApiClient;
}
namespace auth
{
class DeviceAuth;
}
} // namespace veltrane

namespace veltrane::recording::ui
{
// The editor's overlay for recording takes: the take setup (title, backing track, level, sync marker, metronome),
// the record button and clock on the left, the take library with its review, delete and retry actions on the right.
// Message thread only; replies of the service and the file chooser reach it through a weak reference.
class RecordModal : public veltrane::ui::OverlayDialog, public juce::Timer
{
public:
    static constexpr int cardW = 1060;
    static constexpr int cardH = 740;
    static constexpr int tickIntervalMs = 100;

    RecordModal(VeltraneAudioProcessor& processor, api::ApiClient& apiClient, auth::DeviceAuth& deviceAuth);
    ~RecordModal() override;

    // Set by the editor to open the review dialog for a take.
    std::function<void(const TakeManifest&)> onReviewTake;
    // Set by the editor to its take uploader: its current state, a queue rebuild, and "Retry uploads" on a blocked
    // uploader (back to idle, then the rebuild). Unset, the dialog shows an idle uploader without rows.
    std::function<UploadStatusView()> uploadStatus;
    std::function<void()> queueApprovedTakes;
    std::function<void()> clearBlockedUploads;

    // Closes unless a take is recording.
    void tryClose();
    void close() override { tryClose(); }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    // The card's corner, unrounded (painting, hit tests) and rounded half to even (layout).
    juce::Point<float> cardCorner() const;
    juce::Point<int> layoutCorner() const;

    // Take start and stop.
    void onRecordClicked();
    void startTake();
    void updateRecordButton();
    GridSettings readGridSettings() const;
    void pushGridSettings();

    // Backing tracks.
    void fetchTracks();
    void onTracksReply(const api::Response& reply, int generation);
    void beginBackingFetch(const TrackItem& track);
    void onDownloadReply(const api::Response& reply, const juce::File& target, const juce::String& title,
                         int generation);
    void loadBackingFile(const juce::File& file);
    void chooseLocalFile();
    void onLocalFileChosen(const juce::File& chosen);
    void clearBacking();
    void onBackingLevelChanged();
    void selectTrackRow(int row);
    // The download cache's folder: the application folder + "BackingTracks".
    static juce::File backingCacheRoot();

    // Takes list.
    void refreshTakes();
    void selectTake(int row);
    void updateReviewButton();
    void updateTakeButtons();
    juce::String deleteRefusal() const;
    void beginDelete();
    void confirmDelete();
    void cancelDelete();
    void retryUploads();
    void reviewSelectedTake();
    const TakeManifest* selected() const;

    void setStatus(const juce::String& text, bool isError);

    struct TrackListModel : juce::ListBoxModel
    {
        explicit TrackListModel(RecordModal& dialog) : owner(&dialog) {}
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void selectedRowsChanged(int lastRow) override;
        RecordModal* owner;
    };

    struct TakeListModel : juce::ListBoxModel
    {
        explicit TakeListModel(RecordModal& dialog) : owner(&dialog) {}
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
        void selectedRowsChanged(int lastRow) override;
        RecordModal* owner;
    };

    VeltraneAudioProcessor& processor;
    api::ApiClient& apiClient;
    auth::DeviceAuth& deviceAuth;

    juce::TextButton closeButton;
    juce::Label titleHeading;
    juce::TextEditor titleEditor;
    juce::Label backingHeading;
    TrackListModel trackModel { *this };
    juce::ListBox trackList { "backing tracks", &trackModel };
    juce::TextButton refreshButton, chooseFileButton, noBackingButton;
    juce::Label backingStatusLabel;
    juce::Label backingLevelHeading;
    juce::Slider backingLevelSlider;
    juce::ToggleButton syncMarkerToggle;
    juce::Label metronomeHeading;
    juce::ToggleButton clickToggle;
    juce::Slider tempoSlider;
    juce::ComboBox beatsBox;
    juce::ComboBox countInBox;
    juce::Slider clickLevelSlider;
    juce::ToggleButton keepClickingToggle;
    juce::String tempoTrackId;
    juce::TextButton recordButton;
    juce::Label clockLabel;
    juce::Label statusLabel;
    juce::Label diskWarningLabel;
    juce::Label takesHeading;
    TakeListModel takeModel { *this };
    juce::ListBox takeList { "takes", &takeModel };
    juce::Label summaryLabel;
    juce::TextButton retryButton;
    std::vector<TakeManifest> takes;
    int selectedTake = -1;
    juce::String selectedTakeId;
    juce::TextButton reviewButton;
    juce::TextButton deleteButton;
    juce::TextButton trashButton, keepButton;
    juce::Label uploadedCopiesLabel;
    bool confirmingDelete = false;
    bool deleting = false;
    juce::String countInText;
    std::vector<TrackItem> tracks;
    int selectedTrack = -1;
    BackingState backingState = BackingState::none;
    bool startPending = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // Bumped by every new choice of backing (a track, a file, silence) and by every track-list request, so a reply
    // that a later choice superseded is dropped.
    int backingGeneration = 0;
    int trackListGeneration = 0;

private:
    void buildChildren();
    void styleSmallButton(juce::TextButton& button);
    bool accountUsable() const;
    bool linkedWithToken() const;
    void stopMetronome();
    UploadStatusView currentUploads() const;
    void setBackingStatus(const juce::String& text);
    void disarmBacking();

    juce::WeakReference<RecordModal>::Master masterReference;
    friend class juce::WeakReference<RecordModal>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordModal)
};
} // namespace veltrane::recording::ui
