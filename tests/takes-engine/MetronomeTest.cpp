#include "engine/Metronome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace veltrane
{
namespace
{
struct Click
{
    int at;
    bool accent;
};

class MetronomeTest : public ::testing::Test
{
protected:
    // Runs the metronome while it is active (as block processing does) and returns where each click starts.
    std::vector<Click> run(std::int64_t firstOffset, double seconds, int block = 256)
    {
        metronome.prepare(rate);
        metronome.start(firstOffset);
        std::vector<Click> clicks;
        juce::AudioBuffer<float> buffer(2, block);
        const float* accent = metronome.getClickSounds().getReadPointer(0);
        const int total = int(seconds * rate);
        float previous = 0.0f;
        for (int done = 0; done < total; done += block)
        {
            buffer.clear();
            if (metronome.isActive())
                metronome.render(buffer);
            countInSeen.push_back(metronome.countInClicksRemaining.load());
            for (int i = 0; i < block; ++i)
            {
                const float s = buffer.getSample(0, i);
                // Both sounds start at 0 and are non-zero from their second sample: a click starts where silence
                // ends. The accent is told from the normal click by its second sample.
                if (s != 0.0f && previous == 0.0f)
                {
                    const float scale = s / accent[1];
                    clicks.push_back({ done + i - 1, std::abs(std::abs(scale) - gainOfAccent()) < 1e-3f });
                }
                previous = s;
            }
        }
        return clicks;
    }

    float gainOfAccent() const { return std::pow(10.0f, settings.clickLevelDb * 0.05f); }

    void setGrid(double bpm, int beats, int countIn, bool during, float levelDb = -10.0f)
    {
        settings = { bpm, beats, countIn, levelDb, during };
        grid.store(settings);
    }

    double rate = 48000.0;
    recording::GridSettings settings;
    Metronome::Grid grid;
    Metronome metronome { grid };
    std::vector<int> countInSeen;
};

TEST_F(MetronomeTest, CountInAfterThePreRollThenIdleWithoutTakeClicks)
{
    setGrid(120.0, 4, 1, false);
    const auto clicks = run(std::llround(1.7 * rate), 5.0);
    ASSERT_EQ(clicks.size(), 4u);
    const int expected[] = { 81600, 105600, 129600, 153600 }; // 1.7, 2.2, 2.7, 3.2 s
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(clicks[k].at, expected[k]) << "click " << k;
        EXPECT_EQ(clicks[k].accent, k == 0) << "click " << k;
    }
    EXPECT_EQ(metronome.getState(), Metronome::State::idle) << "nothing at 3.7 s";
    EXPECT_FALSE(metronome.isActive());
    EXPECT_EQ(metronome.countInClicksRemaining.load(), 0);
}

TEST_F(MetronomeTest, CountInDisplayCountsDownToTheLastClick)
{
    setGrid(120.0, 4, 1, false);
    metronome.prepare(rate);
    metronome.start(0);
    EXPECT_TRUE(metronome.countInActive.load()) << "published at the start";
    EXPECT_EQ(metronome.countInClicksRemaining.load(), 4);
    juce::AudioBuffer<float> buffer(1, 1);
    std::vector<int> seen;
    for (int i = 0; i < int(2.1 * rate); ++i)
    {
        metronome.render(buffer);
        if (seen.empty() || seen.back() != metronome.countInClicksRemaining.load())
            seen.push_back(metronome.countInClicksRemaining.load());
    }
    EXPECT_FALSE(metronome.countInActive.load());
    EXPECT_EQ(seen, (std::vector<int> { 4, 3, 2, 1, 0 }));
}

TEST_F(MetronomeTest, ClicksDuringTheTakeAccentEveryBar)
{
    struct GridCase
    {
        double bpm;
        int beats;
        int countIn;
        double intervalSeconds;
    };
    for (const auto c : { GridCase { 120.0, 3, 0, 0.5 }, GridCase { 30.0, 2, 1, 1.5 }, GridCase { 240.0, 4, 2, 0.25 } })
    {
        SCOPED_TRACE(c.bpm);
        setGrid(c.bpm, c.beats, c.countIn, true);
        const auto clicks = run(100, 4.0 * c.beats * c.intervalSeconds + 0.1);
        ASSERT_GE(clicks.size(), std::size_t(4 * c.beats));
        for (std::size_t k = 0; k < std::size_t(4 * c.beats); ++k)
        {
            EXPECT_NEAR(clicks[k].at, 100 + double(k) * c.intervalSeconds * rate, 1.0) << "click " << k;
            EXPECT_EQ(clicks[k].accent, k % std::size_t(c.beats) == 0) << "click " << k;
        }
        EXPECT_TRUE(metronome.isActive());
    }
}

TEST_F(MetronomeTest, NoCountInAndNoTakeClicksGoesIdleInTheFirstBlock)
{
    setGrid(120.0, 4, 0, false);
    EXPECT_TRUE(run(0, 1.0).empty());
    EXPECT_FALSE(metronome.isActive());
    EXPECT_EQ(countInSeen.front(), 0);
}

TEST_F(MetronomeTest, SilentLevelStillCountsIn)
{
    setGrid(120.0, 12, 4, false, -40.0f);
    metronome.prepare(rate);
    metronome.start(0);
    EXPECT_EQ(metronome.countInClicksRemaining.load(), 48);
    juce::AudioBuffer<float> buffer(2, 480);
    float peak = 0.0f;
    int blocks = 0;
    while (metronome.isActive() && blocks++ < 10000)
    {
        buffer.clear();
        metronome.render(buffer);
        peak = std::max(peak, buffer.getMagnitude(0, 480));
    }
    EXPECT_EQ(peak, 0.0f);
    // 48 clicks at 0.5 s, then one more beat to finish: idle at 24 s.
    EXPECT_EQ(blocks, int(24.0 * rate / 480) + 1);
}

TEST_F(MetronomeTest, TempoChangeReachesTheClicksAtTheNextBarLine)
{
    setGrid(120.0, 2, 0, true);
    metronome.prepare(rate);
    metronome.start(0);
    juce::AudioBuffer<float> buffer(1, 4800);
    buffer.clear();
    metronome.render(buffer); // the first beat of bar 1 at 0
    setGrid(60.0, 2, 0, true);
    std::vector<int> starts;
    float previous = buffer.getSample(0, 4799);
    for (int block = 1; block < 60; ++block)
    {
        buffer.clear();
        metronome.render(buffer);
        for (int i = 0; i < 4800; ++i)
        {
            if (buffer.getSample(0, i) != 0.0f && previous == 0.0f)
                starts.push_back(block * 4800 + i - 1);
            previous = buffer.getSample(0, i);
        }
    }
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], 24000) << "the beats of bar 1 keep 120 bpm";
    EXPECT_EQ(starts[1], 72000) << "from the bar's last beat on, one beat per second";
    EXPECT_EQ(starts[2], 120000);
}

TEST_F(MetronomeTest, StopRequestLetsTheSoundingClickEnd)
{
    setGrid(120.0, 4, 0, true);
    metronome.prepare(rate);
    metronome.start(0);
    juce::AudioBuffer<float> buffer(1, 480);
    metronome.render(buffer);
    metronome.requestStop();
    buffer.clear();
    metronome.render(buffer);
    EXPECT_NE(buffer.getSample(0, 100), 0.0f) << "the click plays on";
    for (int k = 0; k < 10; ++k)
    {
        buffer.clear();
        if (metronome.isActive())
            metronome.render(buffer);
    }
    EXPECT_FALSE(metronome.isActive());
    EXPECT_EQ(metronome.getState(), Metronome::State::idle);
}

TEST_F(MetronomeTest, PreviewClicksEveryBeatWithoutCountIn)
{
    setGrid(120.0, 3, 2, false);
    metronome.prepare(rate);
    metronome.startPreview();
    EXPECT_TRUE(metronome.isActive());
    std::vector<Click> clicks;
    juce::AudioBuffer<float> buffer(1, 480);
    const float* accent = metronome.getClickSounds().getReadPointer(0);
    for (int block = 0; block < 400; ++block)
    {
        buffer.clear();
        if (metronome.isActive())
            metronome.render(buffer);
        EXPECT_EQ(metronome.countInClicksRemaining.load(), 0);
        if (buffer.getSample(0, 1) != 0.0f && block * 480 % 24000 == 0)
            clicks.push_back({ block * 480, std::abs(buffer.getSample(0, 1) / accent[1] - gainOfAccent()) < 1e-3f });
    }
    ASSERT_EQ(clicks.size(), 8u) << "one every 0.5 s from the first block on";
    for (std::size_t k = 0; k < clicks.size(); ++k)
        EXPECT_EQ(clicks[k].accent, k % 3 == 0) << "click " << k;

    metronome.requestStop();
    for (int block = 0; block < 10 && metronome.isActive(); ++block)
        metronome.render(buffer);
    EXPECT_FALSE(metronome.isActive());
}

// The record dialog starts and stops the preview from the message thread while the audio thread runs the clicks
// whenever they are active: the last start is never lost.
TEST_F(MetronomeTest, PreviewRequestsFromAnotherThreadAreNeverLost)
{
    setGrid(240.0, 4, 0, false);
    metronome.prepare(rate);
    std::atomic<bool> running { true };
    std::atomic<int> clickSamples { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(1, 64);
        while (running)
        {
            buffer.clear();
            if (metronome.isActive())
                metronome.render(buffer);
            if (buffer.getMagnitude(0, 0, 64) > 0.0f)
                clickSamples.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int k = 0; k < 2000; ++k)
    {
        metronome.startPreview();
        metronome.requestStop();
    }
    metronome.startPreview();
    clickSamples = 0;
    for (int wait = 0; wait < 5000 && clickSamples.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running = false;
    audio.join();
    EXPECT_GT(clickSamples.load(), 0);
    EXPECT_TRUE(metronome.isActive());
}

TEST_F(MetronomeTest, ClickSoundsAre45msBurstsAtTheirPitch)
{
    for (const double r : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE(r);
        metronome.prepare(r);
        const int length = metronome.getClickLength();
        EXPECT_EQ(length, int(std::ceil(0.045 * r)));
        const auto& sounds = metronome.getClickSounds();
        for (int ch = 0; ch < 2; ++ch)
        {
            int crossings = 0;
            for (int i = 1; i < length; ++i)
                crossings += (sounds.getSample(ch, i - 1) < 0.0f) != (sounds.getSample(ch, i) < 0.0f) ? 1 : 0;
            const double hz = ch == 0 ? 2000.0 : 1400.0;
            EXPECT_NEAR(crossings, 2.0 * hz * 0.045, 2.0);
            EXPECT_NEAR(std::abs(sounds.getSample(ch, length - 1)), 0.0f, 1e-6f) << "released to silence";
            EXPECT_LE(sounds.getMagnitude(ch, 0, length), 1.0f);
            EXPECT_GT(sounds.getMagnitude(ch, 0, length), 0.7f);
        }
    }
}
} // namespace
} // namespace veltrane
