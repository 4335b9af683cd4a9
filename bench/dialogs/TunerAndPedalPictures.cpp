/*
 * Feeds generated tones through a processor and ticks the tuner by hand, so that its pictures
 * depend on the blocks played and not on a running audio device. One processor and one editor
 * serve the whole run: the tuner comes first, then the details of four pedals, then the signal
 * chain. Each overlay but the last is closed before the next one opens. A failed picture or tone
 * makes the result false without stopping the rest.
 */
#include "TunerAndPedalPictures.h"

#include "editor/PedalCatalogue.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/ToneKeyTables.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"
#include "tuner/TonePlayer.h"

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cmath>
#include <cstdio>

namespace veltrane::bench
{
using testing::writePng;

namespace
{
// Plays the tone until the tuner shows the note, then lets the needle and the glow settle.
bool tuneTo(tuner::TunerModal& tuner, testing::TonePlayer& player, float hz, int note)
{
    player.setTone(hz, 0.1f);
    // Each poll plays one block and ticks the tuner once, so both advance together. The note is
    // compared as well as the valid flag, because the display may still hold the note before.
    const bool shown = testing::pumpMessagesUntil([&] {
        player.playBlock();
        tuner.timerCallback();
        return tuner.tracker.display.valid && tuner.tracker.display.midiNote == note;
    }, 20000);
    // Runs even when the note was not found, as the caller takes its picture either way.
    for (int i = 0; i < 30; ++i)
        tuner.tracker.ease();
    if (!shown)
        std::printf("FAILED to pick up %.2f Hz\n", (double) hz);
    return shown;
}

// An octave is 1200 cents and doubles the frequency: 110 Hz raised by 2 cents is about 110.13 Hz,
// and 146.83 Hz lowered by 14 cents about 145.65 Hz.
float detuned(float hz, float cents) { return hz * std::exp2(cents / 1200.0f); }
} // namespace

bool tunerAndPedalPictures(const juce::File& folder)
{
    VeltraneAudioProcessor processor;
    // The rate and block size must be the same as those given to the TonePlayer below.
    processor.prepareToPlay(48000.0, 512);
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    editor->setSize(1520, 800);
    auto& content = *editor->getContent();
    bool ok = true;

    auto& tuner = content.tuner;
    testing::TonePlayer player(processor, 48000.0, 512);
    processor.inputMute.muted = false;
    content.openTuner();
    tuner.stopTimer(); // ticked here instead
    for (int i = 0; i < 10; ++i)
    {
        player.playBlock();
        tuner.timerCallback();
    }
    ok &= writePng(*editor, folder.getChildFile("tuner-1-silence.png"));
    processor.inputMute.muted = true;
    // 45, 50 and 64 are the MIDI notes A2, D3 and E4. The offsets of 2, -14 and 33 cents stay
    // within 50 cents, so the nearest note does not change.
    ok &= tuneTo(tuner, player, detuned(110.0f, 2.0f), 45);
    ok &= writePng(*editor, folder.getChildFile("tuner-2-in-tune.png"));
    ok &= tuneTo(tuner, player, detuned(146.83f, -14.0f), 50);
    ok &= writePng(*editor, folder.getChildFile("tuner-3-flat.png"));
    ok &= tuneTo(tuner, player, detuned(329.63f, 33.0f), 64);
    ok &= writePng(*editor, folder.getChildFile("tuner-4-sharp.png"));
    tuner.close();

    // Positions in the catalogue, which must have at least 14 entries.
    for (std::size_t index : { 0u, 3u, 13u, 11u })
    {
        const auto& pedal = pedalCatalogue()[index];
        content.openPedalDetail(pedal);
        // Makes a file name of the title: "Tape Echo" would become "tape-echo".
        const auto name = pedal.title.toLowerCase().replaceCharacter(' ', '-');
        ok &= writePng(*editor, folder.getChildFile("pedal-detail-" + name + ".png"));
        content.pedalDetail.close();
    }

    for (std::size_t i : { 0u, 3u, 6u, 8u, 14u })
        processor.parameters.getParameter(effectKeyTable[i].switchId)->setValueNotifyingHost(1.0f);
    content.openSignalChain();
    ok &= writePng(*editor, folder.getChildFile("signal-chain.png"));

    editor.reset();
    processor.releaseResources();
    return ok;
}
} // namespace veltrane::bench
