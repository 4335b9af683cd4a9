#include "engine/BackingTrackPlayer.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
// How long a rewind waits for the reader to refill the start, so a backing that starts at once starts with sound.
constexpr juce::uint32 rewindRefillTimeoutMs = 200;
}

BackingTrackPlayer::BackingTrackPlayer() = default;

BackingTrackPlayer::~BackingTrackPlayer()
{
    playing = false;
    {
        const juce::ScopedLock lock(chainLock);
        releaseChainLocked();
    }
    readerThread.stopThread(readerStopTimeoutMs);
    // A parked chain is destroyed only now, after its reader thread has stopped.
    chain = {};
    parked.clear();
}

void BackingTrackPlayer::prepare(double sampleRate, int newBlockSize)
{
    {
        const juce::ScopedLock lock(chainLock);
        deviceSampleRate = sampleRate;
        blockSize = newBlockSize;
    }
    gain.reset(int(std::floor(0.02 * sampleRate)));
    gain.setCurrentAndTargetValue(targetGainFor(gainDb.load()));
    const int capacity = 2 * std::max(2048, newBlockSize);
    scratch.setSize(2, capacity, false, true, true);
    if (loaded)
        rebuildChain();
}

bool BackingTrackPlayer::setFile(const juce::String& path)
{
    stop();
    const juce::ScopedLock lock(chainLock);
    releaseChainLocked();
    loaded = false;
    filePath = {};
    lengthSeconds = 0.0;
    fileSampleRate = 0.0;

    if (!fileIsUsable(path))
        return false;
    ensureReaderReady();

    std::unique_ptr<juce::AudioFormatReader> reader(formatManager.createReaderFor(juce::File(path)));
    if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->lengthInSamples <= 0)
        return false;
    fileSampleRate = reader->sampleRate;
    lengthSeconds = double(reader->lengthInSamples) / reader->sampleRate;
    reader.reset();

    filePath = path;
    loaded = true;
    if (deviceSampleRate > 0.0)
        rebuildChain();
    return true;
}

void BackingTrackPlayer::rebuildChain()
{
    const juce::ScopedLock lock(chainLock);
    releaseChainLocked();
    if (!fileIsUsable(filePath) || !(deviceSampleRate > 0.0) || blockSize <= 0)
        return;
    ensureReaderReady();

    auto* reader = formatManager.createReaderFor(juce::File(filePath));
    if (reader == nullptr)
    {
        loaded = false;
        return;
    }
    const double rate = reader->sampleRate;
    fileSampleRate = rate;
    lengthSeconds = rate > 0.0 ? double(reader->lengthInSamples) / rate : 0.0;

    chain.reader = std::make_unique<juce::AudioFormatReaderSource>(reader, true);
    const int samplesToBuffer = std::max(1024, int(4.0 * rate));
    chain.buffering =
        std::make_unique<juce::BufferingAudioSource>(chain.reader.get(), readerThread, false, samplesToBuffer, 2, true);
    chain.resampling = std::make_unique<juce::ResamplingAudioSource>(chain.buffering.get(), false, 2);
    chain.resampling->setResamplingRatio(std::max(0.0, rate / deviceSampleRate));
    chain.resampling->prepareToPlay(blockSize, deviceSampleRate);
    activeSource = chain.resampling.get();
}

bool BackingTrackPlayer::rewind()
{
    const juce::ScopedLock lock(chainLock);
    if (!ensureChainLocked())
        return false;
    chain.buffering->setNextReadPosition(0);
    flushResamplerLocked();
    const juce::AudioSourceChannelInfo firstBlock(nullptr, 0, std::max(1, blockSize));
    chain.buffering->waitForNextAudioBlockReady(firstBlock, rewindRefillTimeoutMs);
    return true;
}

bool BackingTrackPlayer::setPosition(double seconds)
{
    const juce::ScopedLock lock(chainLock);
    if (!ensureChainLocked())
        return false;
    seeking = true;
    const bool wasPlaying = playing.exchange(false);
    pendingStartSamples = -1;

    if (!waitUntilIdle(inUse))
    {
        seeking = false;
        if (wasPlaying)
            playing = true;
        return false;
    }
    const double rate = fileSampleRate.load();
    if (chain.buffering != nullptr && rate > 0.0)
    {
        const double clamped = std::clamp(seconds, 0.0, std::max(0.0, lengthSeconds.load()));
        chain.buffering->setNextReadPosition(std::llround(clamped * rate));
    }
    flushResamplerLocked();
    seeking = false;
    if (wasPlaying)
    {
        pendingStartSamples = 0;
        playing = true;
    }
    return true;
}

void BackingTrackPlayer::start(double delaySeconds) noexcept
{
    pendingStartSamples = std::llround(std::max(0.0, delaySeconds) * deviceSampleRate);
    playing = true;
}

void BackingTrackPlayer::stop() noexcept
{
    playing = false;
    pendingStartSamples = -1;
}

void BackingTrackPlayer::render(juce::AudioBuffer<float>& destination) noexcept
{
    const int n = destination.getNumSamples();
    const int channels = destination.getNumChannels();
    if (n <= 0 || channels <= 0)
        return;
    if (!destination.hasBeenCleared())
        destination.clear();

    inUse.fetch_add(1);
    [&] {
        if (seeking)
            return;
        const std::int64_t pending = pendingStartSamples.exchange(-1);
        if (pending >= 0)
            startDelaySamples = pending;
        if (!playing)
            return;

        int offset = 0;
        if (startDelaySamples > 0)
        {
            if (startDelaySamples >= n)
            {
                startDelaySamples -= n;
                return;
            }
            offset = int(startDelaySamples);
            startDelaySamples = 0;
        }
        const int m = n - offset;
        auto* source = activeSource.load();
        if (m > scratch.getNumSamples() || source == nullptr)
            return;

        scratch.clear(0, m);
        source->getNextAudioBlock(juce::AudioSourceChannelInfo(&scratch, 0, m));

        gain.setTargetValue(targetGainFor(gainDb.load()));
        const float* left = scratch.getReadPointer(0);
        const float* right = scratch.getReadPointer(1);
        if (channels == 1)
        {
            float* out = destination.getWritePointer(0, offset);
            for (int k = 0; k < m; ++k)
                out[k] = (left[k] + right[k]) * 0.5f * gain.getNextValue();
        }
        else
        {
            float* outLeft = destination.getWritePointer(0, offset);
            float* outRight = destination.getWritePointer(1, offset);
            for (int k = 0; k < m; ++k)
            {
                const float g = gain.getNextValue();
                outLeft[k] = left[k] * g;
                outRight[k] = right[k] * g;
            }
        }
    }();
    inUse.fetch_sub(1);
}

bool BackingTrackPlayer::waitUntilIdle(const std::atomic<int>& counter)
{
    const auto started = juce::Time::getMillisecondCounter();
    while (counter.load() != 0)
    {
        if (juce::Time::getMillisecondCounter() - started > juce::uint32(idleWaitMs))
            return false;
        juce::Thread::sleep(1);
    }
    return true;
}

juce::String BackingTrackPlayer::getFilePath() const
{
    const juce::ScopedLock lock(chainLock);
    return filePath;
}

std::int64_t BackingTrackPlayer::getReadPosition() const
{
    const juce::ScopedLock lock(chainLock);
    return chain.buffering != nullptr ? chain.buffering->getNextReadPosition() : 0;
}

int BackingTrackPlayer::getParkedChainCount() const
{
    const juce::ScopedLock lock(chainLock);
    return int(parked.size());
}

void BackingTrackPlayer::releaseChainLocked()
{
    activeSource = nullptr;
    if (chain.resampling == nullptr && chain.buffering == nullptr && chain.reader == nullptr)
        return;
    if (!waitUntilIdle(inUse))
    {
        // The audio thread may still be inside this chain: keep it alive until the destructor.
        parked.push_back(std::move(chain));
        chain = {};
        return;
    }
    if (chain.resampling != nullptr)
        chain.resampling->releaseResources();
    chain.resampling.reset();
    chain.buffering.reset();
    chain.reader.reset();
}

bool BackingTrackPlayer::fileIsUsable(const juce::String& path) const
{
    // A relative path names nothing here (and the framework's file type would take it from the working folder).
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

void BackingTrackPlayer::ensureReaderReady()
{
    if (!formatsRegistered)
    {
        formatManager.registerBasicFormats();
        formatsRegistered = true;
    }
    if (!readerThread.isThreadRunning())
        readerThread.startThread();
}

void BackingTrackPlayer::flushResamplerLocked()
{
    if (chain.resampling != nullptr)
        chain.resampling->flushBuffers();
}

bool BackingTrackPlayer::ensureChainLocked()
{
    if (!loaded)
        return false;
    if (activeSource.load() == nullptr)
        rebuildChain();
    return activeSource.load() != nullptr;
}

float BackingTrackPlayer::targetGainFor(float db) noexcept
{
    return db > silentGainDb ? std::pow(10.0f, db * 0.05f) : 0.0f;
}
} // namespace veltrane
