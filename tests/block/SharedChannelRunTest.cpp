// The processor hands the tone engine identical channels, so the engine runs one amp model and one instance of each
// pedal before the chorus for both. That must sound exactly like running every instance: with the gate and every
// pedal on, every continuous parameter moving, pedals switched on and off, odd block lengths and an amp-model change.
#include "engine/BuiltInModels.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

namespace veltrane
{
namespace
{
namespace fs = std::filesystem;

void installModel(int slot, const char* file)
{
    const fs::path target = builtInModelPath(slot).getFullPathName().toStdString();
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(VELTRANE_SHARED_DIR) / "nam-models" / file, target, fs::copy_options::overwrite_existing);
}

struct Player
{
    VeltraneAudioProcessor processor;

    Player(int channels, double rate, int block, int inputSource, bool shared)
    {
        processor.setPlayConfigDetails(channels, channels, rate, block);
        auto* source = processor.parameters.getParameter(param::inputSource);
        source->setValueNotifyingHost(source->convertTo0to1(float(inputSource)));
        for (auto* param : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
            if (ranged != nullptr && ranged->getNumSteps() == 2)
                param->setValueNotifyingHost(1.0f); // the gate and all fourteen pedals
        }
        processor.prepareToPlay(rate, block);
        processor.inputMute.muted = false;
        processor.toneEngine->setSharedChannelRunEnabled(shared);
    }
};

struct SharedCase
{
    const char* name;
    int channels;
    int inputSource; // index of the input choice
};

class SharedChannelRun : public ::testing::TestWithParam<SharedCase>
{
};

TEST_P(SharedChannelRun, SoundsExactlyLikeRunningEveryInstance)
{
    installModel(0, "wavenet.nam");
    installModel(1, "lstm.nam");
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 256;
    const auto c = GetParam();
    Player shared(c.channels, rate, maxBlock, c.inputSource, true),
        separate(c.channels, rate, maxBlock, c.inputSource, false);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int lengths[] = {256, 1, 77, 128, 255, 3};
    juce::AudioBuffer<float> a(c.channels, maxBlock), b(c.channels, maxBlock);
    juce::MidiBuffer midi;
    double phase = 0.0, energy = 0.0;
    int done = 0;
    for (int k = 0; done < int(3.0 * rate); ++k)
    {
        const int n = lengths[k % 6];
        // The same moves in both: every continuous parameter now and then, a pedal toggled, the model changed.
        std::vector<std::pair<juce::AudioProcessorParameter*, float>> moves;
        if (k % 5 == 0)
            for (auto* param : shared.processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
                // A new input choice mutes the input, so it stays as chosen.
                if (ranged != nullptr && ranged->getNumSteps() > 2 && ranged->paramID != param::ampModel
                    && ranged->paramID != param::inputSource)
                    moves.emplace_back(param, unit(rng));
            }
        if (k == 40)
            moves.emplace_back(shared.processor.parameters.getParameter(param::ds1On), 0.0f);
        if (k == 90)
            moves.emplace_back(shared.processor.parameters.getParameter(param::ds1On), 1.0f);
        if (done >= int(1.5 * rate) && done < int(1.5 * rate) + maxBlock)
            moves.emplace_back(shared.processor.parameters.getParameter(param::ampModel), 0.2f);
        for (auto [param, value] : moves)
        {
            param->setValueNotifyingHost(value);
            separate.processor.parameters.getParameter(dynamic_cast<juce::RangedAudioParameter*>(param)->paramID)
                ->setValueNotifyingHost(value);
        }

        a.setSize(c.channels, n, false, false, true);
        b.setSize(c.channels, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float s = 0.3f * float(std::sin(phase)) * float(1.0 + std::sin(phase * 0.0043));
            phase += 2.0 * 3.14159265358979 * 146.8 / rate;
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const float x = ch == 0 ? s : 0.5f * s + 0.01f * unit(rng); // the input choice decides what plays
                a.setSample(ch, i, x);
                b.setSample(ch, i, x);
            }
        }
        shared.processor.processBlock(a, midi);
        separate.processor.processBlock(b, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            ASSERT_EQ(std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), size_t(n) * sizeof(float)), 0)
                << "channel " << ch << ", block " << k << " at sample " << done;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                energy += double(a.getSample(ch, i)) * a.getSample(ch, i);
        done += n;
    }
    EXPECT_EQ(shared.processor.toneEngine->getBuiltAmpModel(), separate.processor.toneEngine->getBuiltAmpModel());
    EXPECT_NE(shared.processor.toneEngine->getBuiltAmpModel(), 0) << "the model change never happened";
    EXPECT_GT(energy, 0.0) << "silence proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Inputs, SharedChannelRun,
                         ::testing::Values(SharedCase {"StereoLeftInput", 2, 0}, SharedCase {"StereoBothInputs", 2, 2},
                                           SharedCase {"MonoHost", 1, 0}),
                         [](const ::testing::TestParamInfo<SharedCase>& row) { return row.param.name; });
} // namespace
} // namespace veltrane
