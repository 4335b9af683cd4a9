#include "engine/Metronome.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
int clampedBeats(int beats) noexcept { return std::clamp(beats, 1, 12); }
int clampedCountInBars(int bars) noexcept { return std::clamp(bars, 0, 4); }
} // namespace

void Metronome::prepare(double rate)
{
    sampleRate = rate;
    clickLength = std::max(1, int(std::ceil(clickSeconds * rate)));
    if (clickSounds.getNumSamples() != clickLength || clickSounds.getNumChannels() != 2)
        clickSounds.setSize(2, clickLength);

    // A 45 ms tone burst: 3 ms raised-cosine attack, exponential decay (8 ms), 2 ms raised-cosine release.
    const double pi = juce::MathConstants<double>::pi;
    const double attack = std::max(1.0, 0.003 * rate);
    const double decay = std::max(1.0, 0.008 * rate);
    const double release = std::max(1.0, 0.002 * rate);
    float* accent = clickSounds.getWritePointer(0);
    float* normal = clickSounds.getWritePointer(1);
    for (int i = 0; i < clickLength; ++i)
    {
        double envelope = i < attack ? 0.5 - 0.5 * std::cos(pi * i / attack) : std::exp(-(i - attack) / decay);
        const double toEnd = double(clickLength - 1 - i);
        if (release > toEnd)
            envelope *= 0.5 - 0.5 * std::cos(pi * toEnd / release);
        accent[i] = float(std::sin(2.0 * pi * accentHz * i / rate) * envelope);
        normal[i] = float(std::sin(2.0 * pi * normalHz * i / rate) * envelope);
    }

    state = State::idle;
    samplesElapsed = 0;
    clickPosition = clickLength;
    startRequested = false;
    stopRequested = false;
    active = false;
    countingIn = false;
    countInActive = false;
    countInClicksRemaining = 0;
}

void Metronome::start(std::int64_t firstClickOffsetSamples) noexcept
{
    refreshGrid();
    request(firstClickOffsetSamples, false);
    countInClicksRemaining = clampedBeats(current.beatsPerBar) * clampedCountInBars(current.countInBars);
    countInActive = current.countInBars > 0;
}

void Metronome::startPreview() noexcept
{
    request(0, true);
}

void Metronome::request(std::int64_t firstClickOffsetSamples, bool preview) noexcept
{
    firstClickOffset = firstClickOffsetSamples;
    previewRequested = preview;
    stopRequested = false;
    startRequested = true;
    active = true;
}

void Metronome::requestStop() noexcept
{
    startRequested = false;
    stopRequested = true;
}

void Metronome::refreshGrid() noexcept
{
    grid.tryLoad(current); // a read that overlaps a write keeps the previous grid for this block
}

void Metronome::takeBarSettings() noexcept
{
    interval = 60.0 / std::clamp(current.bpm, 40.0, 240.0) * sampleRate;
    beatsPerBar = clampedBeats(current.beatsPerBar);
}

void Metronome::beginFromStartRequest() noexcept
{
    const bool preview = previewRequested.load();
    takeBarSettings();
    keepClicking = preview || current.clickDuringTake;
    samplesElapsed = 0;
    nextClickAt = double(firstClickOffset.load());
    beatIndex = 0;
    clickPosition = clickLength;
    const int bars = preview ? 0 : clampedCountInBars(current.countInBars);
    countInClicksLeft = bars * beatsPerBar;
    state = bars > 0 ? State::countingIn : (keepClicking ? State::clicking : State::idle);
    countingIn = bars > 0;
    countInClicksRemaining = countInClicksLeft;
    countInActive = bars > 0;
}

void Metronome::playBeat() noexcept
{
    clickPosition = 0;
    clickSound = beatIndex == 0 ? 0 : 1;
    const float level = current.clickLevelDb;
    clickGain = level <= silentLevelDb ? 0.0f
                                       : std::pow(10.0f, level * 0.05f) * (clickSound == 0 ? 1.0f : normalClickScale);
    countInActive = false;
    countInClicksRemaining = state == State::countingIn ? countInClicksLeft : 0;

    ++beatIndex;
    if (beatIndex < beatsPerBar)
    {
        nextClickAt += interval;
    }
    else
    {
        beatIndex = 0;
        takeBarSettings();
        nextClickAt += interval;
    }

    if (state == State::countingIn)
    {
        const int before = countInClicksLeft--;
        if (before <= 1)
        {
            state = keepClicking ? State::clicking : State::finishing;
            countingIn = false;
        }
    }
}

void Metronome::render(juce::AudioBuffer<float>& buffer) noexcept
{
    refreshGrid();
    if (startRequested.exchange(false))
        beginFromStartRequest();
    if (stopRequested.exchange(false))
    {
        state = State::idle;
        countingIn = false;
        countInActive = false;
        countInClicksRemaining = 0;
    }

    const int n = buffer.getNumSamples();
    if (n <= 0 || clickLength <= 0)
        return;
    if (state == State::idle && clickPosition >= clickLength)
    {
        goInactive();
        return;
    }

    const int channels = buffer.getNumChannels();
    const float* sound = clickSounds.getReadPointer(clickSound);
    for (int i = 0; i < n; ++i)
    {
        const double now = double(samplesElapsed + i);
        if ((state == State::countingIn || state == State::clicking) && now >= nextClickAt)
        {
            playBeat();
            sound = clickSounds.getReadPointer(clickSound);
        }
        else if (state == State::finishing && now >= nextClickAt)
        {
            state = State::idle;
            countInClicksRemaining = 0;
        }
        if (clickPosition < clickLength)
        {
            const float value = sound[clickPosition] * clickGain;
            for (int ch = 0; ch < channels; ++ch)
                buffer.addSample(ch, i, value);
            ++clickPosition;
        }
    }
    samplesElapsed += n;
    if (state == State::idle && clickPosition >= clickLength)
        goInactive();
}

void Metronome::goInactive() noexcept
{
    active = false;
    // A start requested from another thread after this block looked is kept for the next block.
    if (startRequested.load())
        active = true;
}
} // namespace veltrane
