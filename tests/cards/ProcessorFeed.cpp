/*
 * Drives a processor with a generated sine, block by block, and hands control back to the caller
 * after each tick. The constructor prepares the processor, which has to happen before play calls
 * processBlock. The phase is kept between calls, so a later play continues the wave where the last
 * one stopped.
 */
#include "ProcessorFeed.h"

#include "engine/BuiltInModels.h"

#include <cmath>
#include <filesystem>

namespace veltrane::testing
{
ProcessorFeed::ProcessorFeed(VeltraneAudioProcessor& p) : processor(p)
{
    processor.prepareToPlay(rate, blockSize);
    // Every new processor starts muted; the header's button is what makes it live.
    processor.inputMute.muted = false;
}

void ProcessorFeed::installExampleModel(int ampModel, const char* exampleModel)
{
    namespace fs = std::filesystem;
    const fs::path target = builtInModelPath(ampModel).getFullPathName().toStdString();
    fs::create_directories(target.parent_path());
    // Without overwrite_existing, copy_file would fail when a model is already there.
    fs::copy_file(fs::path(VELTRANE_SHARED_DIR) / "nam-models" / exampleModel, target,
                  fs::copy_options::overwrite_existing);
}

void ProcessorFeed::play(float levelDb, double hz, int ticks, const std::function<void()>& tick)
{
    const float amplitude = levelDb < -200.0f ? 0.0f : juce::Decibels::decibelsToGain(levelDb);
    const double step = juce::MathConstants<double>::twoPi * hz / rate;
    for (int t = 0; t < ticks; ++t)
    {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = amplitude * static_cast<float>(std::sin(phase));
                // processBlock works in place, so both channels are written afresh for each block.
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
                phase = std::fmod(phase + step, juce::MathConstants<double>::twoPi);
            }
            processor.processBlock(buffer, midi);
        }
        tick();
    }
}
} // namespace veltrane::testing
