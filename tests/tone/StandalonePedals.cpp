#include "StandalonePedals.h"

#include "ToneTestSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane::tonetest
{
const char* pedalName(Pedal pedal)
{
    constexpr const char* names[pedalCount] = {"Compressor", "EnvelopeFilter", "Overdrive", "FuzzFace", "Ds1",
                                               "Chorus",     "Flanger",        "Delay",     "Phaser",   "Univibe",
                                               "Tremolo",    "Rotary",         "SpringReverb", "HallReverb"};
    return names[static_cast<int>(pedal)];
}

void switchOn(Pedal pedal, EffectSettings& s)
{
    switch (pedal)
    {
        case Pedal::compressor:
            s.compressor.on = true;
            s.compressor.threshold = 0.1f;
            s.compressor.ratio = 1.0f;
            s.compressor.attack = 0.0f;
            break;
        case Pedal::envelopeFilter:
            s.envelopeFilter.on = true;
            s.envelopeFilter.sensitivity = 1.0f;
            s.envelopeFilter.mix = 1.0f;
            break;
        case Pedal::overdrive:
            s.overdrive.on = true;
            s.overdrive.drive = 1.0f;
            break;
        case Pedal::fuzzFace:
            s.fuzzFace.on = true;
            s.fuzzFace.fuzz = 0.9f;
            break;
        case Pedal::ds1:
            s.ds1.on = true;
            s.ds1.drive = 1.0f;
            break;
        case Pedal::chorus:
            s.chorus.on = true;
            s.chorus.mix = 0.5f;
            s.chorus.rateHz = 2.0f;
            s.chorus.depth = 1.0f;
            break;
        case Pedal::flanger:
            s.flanger.on = true;
            s.flanger.rateHz = 1.0f;
            s.flanger.depth = 1.0f;
            s.flanger.feedback = 0.7f;
            s.flanger.mix = 1.0f;
            break;
        case Pedal::delay:
            s.delay.on = true;
            s.delay.mix = 0.5f;
            s.delay.timeMs = 170.0f;
            s.delay.feedback = 0.5f;
            break;
        case Pedal::phaser:
            s.phaser.on = true;
            s.phaser.mix = 1.0f;
            s.phaser.rateHz = 2.0f;
            s.phaser.depth = 1.0f;
            s.phaser.feedback = 0.6f;
            break;
        case Pedal::univibe:
            s.univibe.on = true;
            s.univibe.depth = 1.0f;
            break;
        case Pedal::tremolo:
            s.tremolo.on = true;
            s.tremolo.depth = 1.0f;
            s.tremolo.rateHz = 6.0f;
            break;
        case Pedal::rotary:
            s.rotary.on = true;
            s.rotary.speed = 1.0f;
            break;
        case Pedal::springReverb:
            s.springReverb.on = true;
            s.springReverb.mix = 0.5f;
            break;
        case Pedal::hallReverb:
            // Fully wet: the module's mix glides there from its cleared state. Without that glide the hall would be
            // as time-invariant as the spring reverb before it, and the two would commute.
            s.reverb.on = true;
            s.reverb.mix = 1.0f;
            s.reverb.predelayMs = 20.0f;
            break;
    }
}

float largestDifference(const Stereo& a, const Stereo& b)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        largest = std::max({largest, std::abs(a.left[i] - b.left[i]), std::abs(a.right[i] - b.right[i])});
    return largest;
}

StandalonePedals::StandalonePedals(double sampleRate, int maxBlockSize)
{
    modules.create(sampleRate);
    univibe.prepare(sampleRate, maxBlockSize);
    rotary.prepare(sampleRate, maxBlockSize);
    springReverb.prepare(sampleRate, maxBlockSize);
}

Stereo StandalonePedals::run(Pedal pedal, Stereo signal, int blockSize, const EffectSettings& settings)
{
    const int total = static_cast<int>(signal.left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        modules.apply(settings);
        univibe.setSettings(settings.univibe);
        rotary.setSettings(settings.rotary);
        springReverb.setSettings(settings.springReverb);
        process(pedal, signal.left.data() + start, signal.right.data() + start, std::min(blockSize, total - start));
    }
    return signal;
}

void StandalonePedals::process(Pedal pedal, float* left, float* right, int n) noexcept
{
    auto perChannel = [&](int leftSlot, int rightSlot) {
        modules.processMono(leftSlot, left, n);
        modules.processMono(rightSlot, right, n);
    };

    switch (pedal)
    {
        case Pedal::compressor: perChannel(compressorLeftSlot, compressorRightSlot); break;
        case Pedal::envelopeFilter: perChannel(envelopeFilterLeftSlot, envelopeFilterRightSlot); break;
        case Pedal::overdrive: perChannel(overdriveLeftSlot, overdriveRightSlot); break;
        case Pedal::fuzzFace: perChannel(fuzzFaceLeftSlot, fuzzFaceRightSlot); break;
        case Pedal::ds1: perChannel(ds1LeftSlot, ds1RightSlot); break;
        case Pedal::chorus: modules.processStereo(chorusSlot, left, right, n); break;
        case Pedal::flanger: modules.processStereo(flangerSlot, left, right, n); break;
        case Pedal::delay: modules.processStereo(delaySlot, left, right, n); break;
        case Pedal::phaser: modules.processStereo(phaserSlot, left, right, n); break;
        case Pedal::univibe: univibe.process(left, right, n); break;
        case Pedal::tremolo: perChannel(tremoloLeftSlot, tremoloRightSlot); break;
        case Pedal::rotary: rotary.process(left, right, n); break;
        case Pedal::springReverb: springReverb.process(left, right, n); break;
        case Pedal::hallReverb: modules.processStereo(hallReverbSlot, left, right, n); break;
    }
}

Stereo runEngine(ToneEngine& engine, Stereo signal, int blockSize, const EffectSettings& settings)
{
    AmpSettings amp;
    amp.ampModel = 1;
    const int total = static_cast<int>(signal.left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        engine.setAmpSettings(amp);
        engine.setEffectSettings(settings);
        engine.process(signal.left.data() + start, signal.right.data() + start, std::min(blockSize, total - start));
    }
    return signal;
}

Stereo chainInput(Stereo signal, int blockSize)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, blockSize);
    return runEngine(*engine, std::move(signal), blockSize, EffectSettings {});
}
} // namespace veltrane::tonetest
