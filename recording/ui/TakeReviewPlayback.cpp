// The review dialog's playback and trim handlers.
#include "recording/ui/TakeReviewModal.h"

#include "editor/Theme.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/ClockFormat.h"
#include "recording/ui/ReviewMix.h"
#include "recording/ui/ReviewPlayback.h"
#include "recording/ui/ReviewTrim.h"
#include "recording/ui/TakeReviewTexts.h"

#include <algorithm>

namespace veltrane::recording::ui
{
// Length and position are reset before loading, so a failed load leaves a length of 0 and the idle
// state, and updateButtons() then keeps seeking and trimming disabled.
void TakeReviewModal::loadPlayers()
{
    playState = PlayState::idle;
    lengthSeconds = 0.0;
    positionSeconds = 0.0;
    const auto loaded = review::load(processor, take);
    if (loaded.error.isNotEmpty())
    {
        setStatus(loaded.error, true);
    }
    else
    {
        lengthSeconds = loaded.lengthSeconds;
        playState = PlayState::stopped;
        setStatus({}, false);
        review::setGains(processor, wetMixDb, backingMixDb);
    }
    // Needs the length set above and may move positionSeconds to the default start. The player is
    // then moved there too, otherwise it would start somewhere other than where the scrubber
    // shows.
    applyDefaultIn();
    if (lengthSeconds > 0.0 && positionSeconds > 0.0 && review::isActive(processor))
        review::seek(processor, positionSeconds);
}

void TakeReviewModal::togglePlayback()
{
    if (!review::isActive(processor))
        return;
    if (playState == PlayState::playing)
    {
        review::disarm(processor);
        playState = PlayState::stopped;
        updateTrimSummary();
        updateButtons();
        return;
    }
    auto t = positionSeconds;
    // Within 50 ms of the end, Play starts over from the in point. With a length of 60 and an in
    // point of 2.5, a position of 59.96 restarts at 2.5, while 59.9 carries on. The margin is
    // wider than the 20 ms in timerCallback(), so a take that ran out is always caught.
    if (lengthSeconds > 0.0 && t >= lengthSeconds - 0.05)
        t = std::clamp(trimIn, 0.0, lengthSeconds);
    playFrom(t);
}

void TakeReviewModal::playFrom(double seconds)
{
    if (!review::isActive(processor))
        return;
    // std::clamp needs its upper bound to be no less than its lower one, hence the max with 0. The
    // seek comes before the start request so that playback begins at the new position.
    positionSeconds = std::clamp(seconds, 0.0, std::max(lengthSeconds, 0.0));
    review::seek(processor, positionSeconds);
    review::requestStart(processor);
    playState = PlayState::playing;
    updateTrimSummary();
    updateButtons();
}

// Goes to 0 even when there is an in point, so the count-in can be heard. If the take was playing,
// it keeps playing from there.
void TakeReviewModal::rewindToStart()
{
    const bool wasPlaying = playState == PlayState::playing;
    positionSeconds = 0.0;
    review::disarm(processor);
    review::seek(processor, 0.0);
    if (wasPlaying)
        review::requestStart(processor);
    else
        playState = PlayState::stopped;
    updateTrimSummary();
    updateButtons();
}

void TakeReviewModal::beginScrub()
{
    // Remembered before playState is overwritten. While the state is scrubbing, timerCallback()
    // leaves positionSeconds alone, so the dragged position is not replaced by the player's.
    resumeAfterScrub = playState == PlayState::playing;
    review::disarm(processor);
    playState = PlayState::scrubbing;
    updateTrimSummary();
}

void TakeReviewModal::scrubTo(double seconds)
{
    // Moves only the displayed position; the player follows once, in endScrub().
    positionSeconds = std::clamp(seconds, 0.0, std::max(lengthSeconds, 0.0));
    updateTrimSummary();
}

void TakeReviewModal::endScrub(double seconds)
{
    const auto t = std::clamp(seconds, 0.0, std::max(lengthSeconds, 0.0));
    positionSeconds = t;
    review::disarm(processor);
    review::seek(processor, t);
    if (resumeAfterScrub)
    {
        playFrom(t);
    }
    else
    {
        playState = PlayState::stopped;
        updateTrimSummary();
        updateButtons();
    }
    // Cleared so that one scrub's choice cannot carry over to another.
    resumeAfterScrub = false;
}

void TakeReviewModal::dragIn(double t)
{
    // A handle moved by hand is no longer the default taken from the count-in. The other end and
    // the length are passed along because the new value depends on them.
    inFromCountIn = false;
    trimIn = trim::draggedIn(t, trimOut, lengthSeconds);
    updateTrimSummary();
}

void TakeReviewModal::dragOut(double t)
{
    inFromCountIn = false;
    trimOut = trim::draggedOut(t, trimIn, lengthSeconds);
    updateTrimSummary();
}

void TakeReviewModal::saveTrim()
{
    if (hasTake)
    {
        updateTakeTrim(take.folder, trimIn, trimOut); // a failure keeps the working trim; nothing to report
        // The copy in take follows the file. Both ends at 0 mean the whole take and are stored as
        // no trim at all, whereas 12 and 0 is a real trim: from 12 s to the end.
        if (trimIn > 0.0 || trimOut > 0.0)
            take.trim = TakeManifest::Trim { trimIn, trimOut };
        else
            take.trim.reset();
    }
    updateTrimSummary();
    updateButtons();
}

void TakeReviewModal::setIn()
{
    inFromCountIn = false;
    trimIn = std::max(0.0, positionSeconds);
    // An out point at or before the new in point is dropped. With out at 30 and the playhead at
    // 35, the trim becomes 35 to the end.
    if (trimOut > 0.0 && trimOut <= trimIn)
        trimOut = 0.0;
    saveTrim();
}

void TakeReviewModal::setOut()
{
    // Refuses an empty or reversed range and changes nothing. It also rejects position 0, which as
    // an out point would mean none.
    if (positionSeconds <= trimIn)
    {
        setStatus(reviewText::outBeforeIn, true);
        return;
    }
    inFromCountIn = false;
    trimOut = positionSeconds;
    saveTrim();
}

void TakeReviewModal::clearTrim()
{
    inFromCountIn = false;
    trimIn = 0.0;
    trimOut = 0.0;
    saveTrim();
}

// Takes over the working in point and start position from trim::defaultIn() without saving. A
// default in point reaches the file when a later action calls saveTrim(); setOut(), for one,
// stores it together with the new out point.
void TakeReviewModal::applyDefaultIn()
{
    const auto chosen = trim::defaultIn(take, lengthSeconds, trimIn);
    countInEnd = chosen.countInEnd;
    inFromCountIn = chosen.inFromCountIn;
    trimIn = chosen.trimIn;
    positionSeconds = chosen.position;
}

// Copies the working values to the scrubber, clock and summary line. It runs on every timer tick,
// so the scrubber is repainted only if one of its values really changed.
void TakeReviewModal::updateTrimSummary()
{
    bool changed = false;
    const auto setIfDifferent = [&](double& target, double value) {
        if (target != value)
        {
            target = value;
            changed = true;
        }
    };
    setIfDifferent(scrubber.lengthSeconds, std::max(lengthSeconds, 0.0));
    setIfDifferent(scrubber.playheadSeconds, std::max(positionSeconds, 0.0));
    setIfDifferent(scrubber.inSeconds, trimIn);
    setIfDifferent(scrubber.outSeconds, trimOut);
    if (scrubber.inIsDefault != inFromCountIn)
    {
        scrubber.inIsDefault = inFromCountIn;
        changed = true;
    }
    if (changed)
        scrubber.repaint();

    clockLabel.setText(formatClock(positionSeconds) + " / " + formatClock(lengthSeconds), juce::dontSendNotification);
    const auto line = trim::summary(trimIn, trimOut, inFromCountIn);
    trimSummaryLabel.setColour(juce::Label::textColourId, Theme::accent.withAlpha(line.alpha));
    trimSummaryLabel.setText(line.text, juce::dontSendNotification);
}
} // namespace veltrane::recording::ui
