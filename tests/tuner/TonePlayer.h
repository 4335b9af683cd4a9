#pragma once

#include "engine/VeltraneAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace veltrane::testing
{
// Plays a sine into a prepared processor's block processing, one block per call, as the audio thread would, while
// keeping the tuner's ring from overflowing (its thread takes 2048 samples at a time).
class TonePlayer
{
public:
    TonePlayer(VeltraneAudioProcessor& p, double sampleRate, int samplesPerBlock)
        : processor(p), rate(sampleRate), buffer(2, samplesPerBlock)
    {
    }

    void setTone(float hz, float amplitude)
    {
        step = juce::MathConstants<double>::twoPi * hz / rate;
        gain = amplitude;
    }

    void playBlock()
    {
        if (processor.pitchDetector.getNumSamplesWaiting() >= 4 * 2048)
            return;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (gain * std::sin(phase));
            phase += step;
            buffer.setSample(0, i, v);
            buffer.setSample(1, i, v);
        }
        processor.processBlock(buffer, midi);
    }

private:
    VeltraneAudioProcessor& processor;
    double rate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
    double step = 0.0;
    float gain = 0.0f;
};
} // namespace veltrane::testing
