#pragma once

namespace veltrane
{
// Downward expander with hysteresis ahead of the amp: opens above the threshold, closes 5 dB below it, and
// below the threshold attenuates by the ratio.
struct NoiseGate
{
    double sampleRate = 44100.0;
    float openThresholdDb = -55.2f;
    float closeThresholdDb = -60.2f;
    float ratio = 10.75f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float envelopeAttackCoeff = 0.0f;
    float envelopeReleaseCoeff = 0.0f;

    struct Channel
    {
        float envelope = 0.0f;
        float gain = 0.0f;
        bool open = false;
    };
    Channel channels[2];

    // One-pole coefficient for a time constant, in single precision as the gate runs.
    static float coefficientFor(float seconds, double rate) noexcept;

    // Stores the rate, sets the provisional and follower coefficients, and closes both channels from silence.
    void prepare(double rate) noexcept;

    // The four normalised controls, each 0..1.
    void setControls(float threshold, float ratioControl, float attack, float release) noexcept;

    void process(float* samples, int numSamples, int channel) noexcept;
};
} // namespace veltrane
