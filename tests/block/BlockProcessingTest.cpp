#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

void fillSine(juce::AudioBuffer<float>& b, int channel, float amplitude, double hz, int startSample = 0)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample(channel, i,
                    amplitude * float(std::sin(2.0 * juce::MathConstants<double>::pi * hz * (startSample + i) / rate)));
}

float peakOf(const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        m = std::max(m, b.getMagnitude(c, 0, b.getNumSamples()));
    return m;
}

struct Fixture : ::testing::Test
{
    VeltraneAudioProcessor p;
    juce::MidiBuffer midi;

    void SetUp() override
    {
        p.prepareToPlay(rate, blockSize);
        p.inputMute.muted = false;
    }

    void setChoice(const char* id, int index)
    {
        auto* c = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter(id));
        c->setValueNotifyingHost(c->convertTo0to1(float(index)));
    }

    // Runs blocks with a sine on the chosen input channels; returns the peak of the last block.
    float run(bool leftSignal, bool rightSignal, int blocks = 20, int channels = 2)
    {
        juce::AudioBuffer<float> b(channels, blockSize);
        float last = 0.0f;
        for (int k = 0; k < blocks; ++k)
        {
            b.clear();
            if (leftSignal)
                fillSine(b, 0, 0.3f, 220.0, k * blockSize);
            if (rightSignal && channels > 1)
                fillSine(b, 1, 0.3f, 220.0, k * blockSize);
            p.processBlock(b, midi);
            last = peakOf(b);
        }
        return last;
    }
};

TEST_F(Fixture, InputSourceChoosesTheChannel)
{
    struct Case { int source; bool left, right; bool audible; };
    const Case cases[] = {
        { 0, true, false, true },  { 0, false, true, false }, // Left
        { 1, true, false, false }, { 1, false, true, true },  // Right
        { 2, true, false, true },  { 2, false, true, true },  // Both (sum)
    };
    for (const auto& c : cases)
    {
        setChoice("input_source", c.source);
        p.inputMute.muted = false; // a source change mutes; the user unmutes
        const float peak = run(c.left, c.right, 40);
        // The silent rows only carry the filters' decaying tail of the row before.
        if (c.audible)
            EXPECT_GT(peak, 1e-2f) << "source " << c.source << " L " << c.left;
        else
            EXPECT_LT(peak, 1e-6f) << "source " << c.source << " L " << c.left;
    }
}

TEST_F(Fixture, OneChannelBufferUsesItsOnlyChannel)
{
    EXPECT_GT(run(true, false, 20, 1), 1e-3f);
}

TEST_F(Fixture, MutedInputBecomesExactSilenceWithinTheRamp)
{
    EXPECT_GT(run(true, true, 20), 1e-3f);
    p.inputMute.muted = true;
    // 882 samples of ramp: the fourth 256-sample block reaches zero and is cleared whole.
    juce::AudioBuffer<float> b(2, blockSize);
    std::vector<float> peaks;
    for (int k = 0; k < 8; ++k)
    {
        fillSine(b, 0, 0.3f, 220.0, k * blockSize);
        fillSine(b, 1, 0.3f, 220.0, k * blockSize);
        p.processBlock(b, midi);
        peaks.push_back(peakOf(b));
    }
    EXPECT_GT(peaks[0], 0.0f);
    for (int k = 3; k < 8; ++k)
        EXPECT_EQ(peaks[size_t(k)], 0.0f) << "block " << k;
}

TEST_F(Fixture, PrepareMutesAgainAndSourceChangeMutes)
{
    EXPECT_GT(run(true, true), 1e-3f);
    p.prepareToPlay(rate, blockSize);
    EXPECT_TRUE(p.inputMute.muted.load());
    EXPECT_EQ(run(true, true), 0.0f);

    p.inputMute.muted = false;
    EXPECT_GT(run(true, true), 1e-3f);
    setChoice("input_source", 0);
    EXPECT_TRUE(p.inputMute.muted.load());
    EXPECT_EQ(run(true, true), 0.0f);
}

TEST_F(Fixture, GateSilencesLowNoiseOnlyWhenSwitchedOn)
{
    p.parameters.getParameter("noise_gate_threshold")->setValueNotifyingHost(0.5f); // -30 dBFS
    p.parameters.getParameter("noise_gate_ratio")->setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> b(2, blockSize);
    auto hiss = [&]() {
        float last = 0.0f;
        for (int k = 0; k < 100; ++k)
        {
            fillSine(b, 0, 0.003f, 220.0, k * blockSize); // about -50 dBFS
            fillSine(b, 1, 0.003f, 220.0, k * blockSize);
            p.processBlock(b, midi);
            last = peakOf(b);
        }
        return last;
    };
    const float ungated = hiss();
    p.parameters.getParameter("fx_noise_gate_on")->setValueNotifyingHost(1.0f);
    const float gated = hiss();
    EXPECT_GT(ungated, 0.0f);
    EXPECT_LT(gated, ungated * 0.01f);
}
} // namespace
} // namespace veltrane
