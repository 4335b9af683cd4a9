// Renders the take review dialog to PNG files for looking at, as component snapshots without a display: a take under
// review with its count-in default, a trimmed take while it plays, an approved take with its upload chips, the delete
// confirmation and a take that cannot be played.
//
//   review_render <folder>
#include "editor/EditorFonts.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/TakeReviewModal.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cmath>
#include <cstdio>

using namespace veltrane;
using veltrane::testing::snapshot;
using veltrane::testing::writePng;
using namespace veltrane::recording;

namespace
{
constexpr double rate = 48000.0;

void writeStem(const juce::File& file, double seconds)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return;
    stream.release();
    juce::AudioBuffer<float> buffer(2, int(seconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, i, 0.3f * float(std::sin(i * 0.03)));
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

TakeManifest makeTake()
{
    TakeManifest m;
    m.folder = takesRoot().getChildFile("2026-01-02-night-drive-take03");
    m.folder.createDirectory();
    m.takeId = newTakeId();
    m.slug = "night-drive";
    m.title = "Night drive - second chorus";
    m.notes = "Best chorus so far; flubbed bar 12.";
    m.status = takeStatusComplete;
    m.createdAt = "2026-01-02T21:14:05.250+01:00";
    m.backingTrackId = "pool-track-7";
    m.presetId = "3f9a2c71e0b44d";
    m.sampleRate = rate;
    m.grid = TakeManifest::Grid { 92.5, 4, 1, 2.6, false };
    for (const auto* role : { "dry", "wet", "backing" })
    {
        m.files.push_back({ role, "night-drive-take03-" + juce::String(role) + ".wav", false });
        writeStem(m.folder.getChildFile(m.files.back().file), 12.0);
    }
    writeTakeManifest(m);
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: review_render <folder>\n");
        return 2;
    }
    testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    juce::ScopedJuceInitialiser_GUI gui;
    fonts::installDefaultTypeface();
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    folder.createDirectory();

    bool ok = true;
    {
        VeltraneAudioProcessor processor;
        processor.prepareToPlay(rate, 480);
        std::vector<recording::ui::ReviewUploads::Row> rows;
        recording::ui::TakeReviewModal dialog(processor, { [&] { return rows; }, [] { return true; }, [] {} });
        dialog.setBounds(0, 0, 1520, 800);
        auto take = makeTake();

        dialog.openTake(take);
        ok &= writePng(dialog, folder.getChildFile("review-open.png"));

        dialog.positionSeconds = 3.0;
        dialog.setIn();
        dialog.positionSeconds = 10.4;
        dialog.setOut();
        dialog.wetSlider.setValue(-2.5, juce::sendNotificationSync);
        dialog.playFrom(6.2);
        dialog.updateTrimSummary();
        ok &= writePng(dialog, folder.getChildFile("review-trimmed-playing.png"));

        dialog.approve();
        rows = { { dialog.take.takeId,
                   { { "dry", recording::ui::ReviewUploads::FileState::uploaded },
                     { "wet", recording::ui::ReviewUploads::FileState::uploading },
                     { "backing", recording::ui::ReviewUploads::FileState::queued } } } };
        ok &= writePng(dialog, folder.getChildFile("review-approved.png"));

        rows.clear();
        dialog.take.files[0].uploaded = true;
        dialog.beginDelete();
        ok &= writePng(dialog, folder.getChildFile("review-delete-confirm.png"));
        dialog.cancelDelete();
        dialog.close();
    }
    {
        VeltraneAudioProcessor unprepared;
        recording::ui::TakeReviewModal dialog(unprepared, {});
        dialog.setBounds(0, 0, 1520, 800);
        auto take = makeTake();
        take.title = {};
        dialog.openTake(take);
        ok &= writePng(dialog, folder.getChildFile("review-no-device.png"));
        dialog.close();
    }
    takesRoot().deleteRecursively();
    return ok ? 0 : 1;
}
