// The record dialog's backing section: the pool list from the service, the download cache, a local file, silence
// and the backing level.
#include "recording/ui/RecordModal.h"

#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/ClockFormat.h"
#include "recording/ui/RecordTexts.h"
#include "service/api/AppFolders.h"
#include "service/api/ServiceAddress.h"

namespace veltrane::recording::ui
{
namespace
{
// A token this close to its expiry counts as expired, so it does not run out while a request is
// under way. If it expires at 1000000, it is still used at 940000 and no longer at 940001.
constexpr juce::int64 tokenMarginMs = 60000;
constexpr int trackListTimeoutMs = 30000;
} // namespace

juce::File RecordModal::backingCacheRoot() { return appDataFolder().getChildFile("BackingTracks"); }

// The looser of the two account checks: a token being refreshed counts and its expiry is not
// looked at. fetchTracks uses it to choose a message, not to send a request.
bool RecordModal::linkedWithToken() const
{
    const auto state = deviceAuth.getState();
    return (state == auth::State::linked || state == auth::State::refreshing)
           && deviceAuth.getAccessToken().isNotEmpty();
}

// Gate for both requests to the service. An expiry of 0 counts as unusable even with a token
// present.
bool RecordModal::accountUsable() const
{
    const auto expiry = deviceAuth.getAccessExpiresAtMs();
    return deviceAuth.getState() == auth::State::linked && deviceAuth.getAccessToken().isNotEmpty() && expiry != 0
           && expiry >= deviceAuth.nowMs() + tokenMarginMs;
}

void RecordModal::setBackingStatus(const juce::String& text)
{
    backingStatusLabel.setText(text, juce::dontSendNotification);
}

void RecordModal::fetchTracks()
{
    if (accountUsable())
    {
        setBackingStatus(utf8(recordtext::loadingTracks));
        // Raised before the request and captured by value, so an earlier request still under way
        // no longer matches when its reply arrives.
        const int generation = ++trackListGeneration;
        // The reply may arrive after the dialog is gone; the lambda then gets null and drops it.
        juce::WeakReference<RecordModal> self(this);
        apiClient.getJson(
            apiUrl("/api/content/tracks"),
            [self, generation](api::Response reply) {
                if (auto* dialog = self.get())
                    dialog->onTracksReply(reply, generation);
            },
            deviceAuth.getAccessToken(), trackListTimeoutMs);
        return;
    }
    // Linked with a token, yet not usable, means the expiry is unknown or too near. A refresh is
    // started, but this call sends no list request.
    if (deviceAuth.getState() == auth::State::linked && deviceAuth.getAccessToken().isNotEmpty())
        deviceAuth.beginRefresh();
    // Asked after beginRefresh on purpose: linkedWithToken accepts the refreshing state, so the
    // user is told to wait rather than to link again.
    setBackingStatus(utf8(linkedWithToken() ? recordtext::refreshingSession : recordtext::linkToSeeTracks));
}

void RecordModal::onTracksReply(const api::Response& reply, int generation)
{
    // Only the answer to the latest request counts; an older one would put back a stale list.
    if (generation != trackListGeneration)
        return;
    // An error text counts as failure even with a 2xx status. The tracks already listed stay in
    // place.
    if (reply.status < 200 || reply.status > 299 || reply.error.isNotEmpty())
    {
        setBackingStatus(reply.status == 403 ? juce::String(recordtext::artistAccess)
                                             : recordtext::couldNotLoadTracks + reply.error);
        return;
    }
    // Has to be replaced before updateContent, which asks the model for its row count.
    tracks = parseTrackList(reply.json);
    trackList.updateContent();
    // With row 5 selected and four tracks in the new list, that row no longer exists. Losing the
    // selection reaches selectTrackRow with -1 through the model.
    if (selectedTrack >= static_cast<int>(tracks.size()))
        trackList.deselectAllRows();
    trackList.repaint();
    setBackingStatus(utf8(tracks.empty() ? recordtext::emptyPool : recordtext::selectTrack));
}

int RecordModal::TrackListModel::getNumRows() { return static_cast<int>(owner->tracks.size()); }

void RecordModal::TrackListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox can ask for rows beyond the last item to fill its height.
    if (row < 0 || row >= getNumRows())
        return;
    const auto& track = owner->tracks[static_cast<std::size_t>(row)];
    if (selected)
    {
        g.fillAll(Theme::accent.withAlpha(static_cast<juce::uint8>(0x29)));
        g.setColour(Theme::accent.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRect(0, 0, 3, height);
    }
    // Leaves 10 pixels on each side and never goes negative in a very narrow list.
    int w = std::max(width - 20, 0);
    const int h = std::max(height, 0);
    if (track.assigned)
    {
        // The badge is taken off the text width. In a 470 wide row w goes from 450 to 378, and the
        // badge spans x 388 to 460.
        const int badge = std::min(w, 72);
        w -= badge;
        const juce::Rectangle<float> box(static_cast<float>(w + 10), 8.0f, static_cast<float>(badge),
                                         static_cast<float>(std::max(height - 16, 0)));
        g.setColour(Theme::accent.withAlpha(static_cast<juce::uint8>(0x38)));
        g.fillRoundedRectangle(box, 7.0f);
        g.setColour(Theme::gold);
        g.setFont(juce::Font(9.5f, juce::Font::bold));
        g.drawText("ASSIGNED", box, juce::Justification::centred, false);
    }
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(selected ? 0xf2 : 0xd1)));
    g.setFont(juce::Font(13.0f));
    g.drawText(track.title, 10, 0, w, h, juce::Justification::centredLeft, true);
    if (track.artistName.isNotEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x6b)));
        g.setFont(juce::Font(11.0f));
        // The artist gets the right half, but at least 90 pixels: w = 378 gives a = 189, while w =
        // 150 gives a = 60 instead of 75.
        const int a = std::min(w / 2, w - 90);
        g.drawText(track.artistName, a + 10, 0, std::max(w - a, 0), h, juce::Justification::centredRight, true);
    }
}

// Also runs when code calls deselectAllRows on a list with a selection, not just on a click.
void RecordModal::TrackListModel::selectedRowsChanged(int lastRow) { owner->selectTrackRow(lastRow); }

// A new choice cancels a waiting start and outdates any download under way. Row -1, meaning no
// selection, falls through to silence.
void RecordModal::selectTrackRow(int row)
{
    selectedTrack = row;
    startPending = false;
    ++backingGeneration;
    if (row >= 0 && row < static_cast<int>(tracks.size()))
    {
        const auto track = tracks[static_cast<std::size_t>(row)];
        // A track's tempo is taken over once. Picking the same track again keeps a tempo the user
        // has since changed by hand, and a bpm of 0 leaves the slider alone.
        if (track.bpm > 0 && track.id != tempoTrackId)
        {
            // The synchronous notification runs pushGridSettings at once. A track at 300 BPM is
            // set to 240.
            tempoSlider.setValue(juce::jlimit(40, 240, track.bpm), juce::sendNotificationSync);
            tempoTrackId = track.id;
        }
        beginBackingFetch(track);
        return;
    }
    disarmBacking();
    backingState = BackingState::none;
    setBackingStatus(utf8(recordtext::silence));
    updateRecordButton();
}

// Tries the cache, then a download. selectTrackRow has already raised backingGeneration, so it is
// only read here.
void RecordModal::beginBackingFetch(const TrackItem& track)
{
    const auto cacheFile = trackCacheFile(backingCacheRoot(), track);
    if (!cacheFile)
    {
        // The id would name a path outside the cache; such a track is never stored or requested.
        backingState = BackingState::failed;
        startPending = false;
        setBackingStatus(utf8(recordtext::unsafeTrack));
        updateRecordButton();
        return;
    }
    // A cached track needs neither an account nor a connection.
    if (cacheFile->existsAsFile())
    {
        loadBackingFile(*cacheFile);
        return;
    }
    if (accountUsable())
    {
        backingState = BackingState::downloading;
        setBackingStatus(utf8(recordtext::downloading) + track.title + utf8(recordtext::ellipsis));
        updateRecordButton();
        const int generation = backingGeneration;
        juce::WeakReference<RecordModal> self(this);
        const auto target = *cacheFile;
        const auto title = track.title;
        apiClient.downloadToFile(
            apiUrl(trackDownloadPath(track.id)), target,
            [self, target, title, generation](api::Response reply) {
                if (auto* dialog = self.get())
                    dialog->onDownloadReply(reply, target, title, generation);
            },
            deviceAuth.getAccessToken());
        return;
    }
    // The refresh can only help a later attempt; this choice still ends as failed below.
    if (deviceAuth.getState() == auth::State::linked && deviceAuth.getAccessToken().isNotEmpty())
        deviceAuth.beginRefresh();
    backingState = BackingState::failed;
    startPending = false;
    setBackingStatus(utf8(recordtext::linkToDownload));
    updateRecordButton();
}

void RecordModal::onDownloadReply(const api::Response& reply, const juce::File& target, const juce::String& title,
                                  int generation)
{
    // The guitarist picked another track, a file or silence since: this download only fills the cache.
    if (generation != backingGeneration)
        return;
    if (reply.status < 200 || reply.status > 299 || reply.error.isNotEmpty())
    {
        backingState = BackingState::failed;
        // A take waiting for this backing must not start without it.
        startPending = false;
        setBackingStatus(utf8(recordtext::couldNotDownload) + title + ": " + reply.error);
        updateRecordButton();
        return;
    }
    loadBackingFile(target);
}

// Cache, download and local file all end here.
void RecordModal::loadBackingFile(const juce::File& file)
{
    auto& player = processor.backingPlayer;
    if (player.setFile(file.getFullPathName()))
    {
        backingState = BackingState::ready;
        // The slider's -40 to 6 dB lies within these limits, so its value passes unchanged.
        player.gainDb = juce::jlimit(-60.0f, 12.0f, static_cast<float>(backingLevelSlider.getValue()));
        setBackingStatus(file.getFileName() + "  (" + formatClock(player.getLengthSeconds()) + ")");
        // Cleared before startTake so one request starts one take; backingState is already ready
        // by then.
        if (startPending)
        {
            startPending = false;
            startTake();
        }
    }
    else
    {
        backingState = BackingState::failed;
        startPending = false;
        setBackingStatus(utf8(recordtext::couldNotDecode) + file.getFileName() + utf8(recordtext::tryWavOrMp3));
    }
    updateRecordButton();
}

void RecordModal::chooseLocalFile()
{
    // Kept as a member because launchAsync returns at once and the chooser must live until its
    // callback.
    fileChooser = std::make_unique<juce::FileChooser>(
        utf8(recordtext::chooserTitle), juce::File::getSpecialLocation(juce::File::userMusicDirectory),
        recordtext::chooserPatterns, true);
    juce::WeakReference<RecordModal> self(this);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [self](const juce::FileChooser& chooser) {
                                 if (auto* dialog = self.get())
                                     dialog->onLocalFileChosen(chooser.getResult());
                             });
}

void RecordModal::onLocalFileChosen(const juce::File& chosen)
{
    // A cancelled chooser returns an empty File, and the current backing stays.
    if (chosen == juce::File())
        return;
    // Must come before loading: dropping a selected row runs selectTrackRow, which disarms the
    // backing and would undo a file loaded earlier.
    trackList.deselectAllRows();
    selectedTrack = -1;
    // With no row selected, deselecting triggers no callback, so the generation is raised here as
    // well.
    ++backingGeneration;
    loadBackingFile(chosen);
}

// With a row selected, deselecting it already does all this through selectTrackRow. The steps are
// repeated for a local file, where no row is selected; raising the generation twice does no harm,
// as replies only test for equality.
void RecordModal::clearBacking()
{
    trackList.deselectAllRows();
    selectedTrack = -1;
    startPending = false;
    ++backingGeneration;
    disarmBacking();
    backingState = BackingState::none;
    setBackingStatus(utf8(recordtext::silence));
    updateRecordButton();
}

void RecordModal::onBackingLevelChanged()
{
    processor.backingPlayer.gainDb = juce::jlimit(-60.0f, 12.0f, static_cast<float>(backingLevelSlider.getValue()));
}
} // namespace veltrane::recording::ui
