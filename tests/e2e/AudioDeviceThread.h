#pragma once

// A stand-in for the audio device: a thread of its own that runs the processor's block callback with a guitar-like
// tone at the input, a requested number of blocks at a time, so the audio thread really is another thread while the
// test owns the message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace veltrane::testing
{
class AudioDeviceThread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit AudioDeviceThread(juce::AudioProcessor& target) : processor(target)
    {
        worker = std::thread([this] { run(); });
    }

    ~AudioDeviceThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
        }
        changed.notify_all();
        worker.join();
    }

    AudioDeviceThread(const AudioDeviceThread&) = delete;
    AudioDeviceThread& operator=(const AudioDeviceThread&) = delete;

    // Runs `count` blocks on the device thread and returns once they are done. The message thread is not pumped
    // meanwhile, which nothing the audio thread calls needs.
    void runBlocks(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        blocksToRun += count;
        changed.notify_all();
        changed.wait(lock, [this] { return blocksToRun == 0; });
    }

    void runSeconds(double seconds) { runBlocks(static_cast<int>(std::ceil(seconds * sampleRate / blockSize))); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            changed.wait(lock, [this] { return quitting || blocksToRun > 0; });
            if (quitting)
                return;
            lock.unlock();
            for (int i = 0; i < blockSize; ++i, ++phase)
            {
                const auto sample = 0.3f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi
                                                                       * 110.0 * static_cast<double>(phase)
                                                                       / sampleRate));
                buffer.setSample(0, i, sample);
                buffer.setSample(1, i, sample);
            }
            processor.processBlock(buffer, midi);
            lock.lock();
            if (--blocksToRun == 0)
                changed.notify_all();
        }
    }

    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::condition_variable changed;
    int blocksToRun = 0;
    bool quitting = false;
    long long phase = 0;
    std::thread worker;
};
} // namespace veltrane::testing
