#include "engine/ModuleBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltrane
{
namespace
{
constexpr ModuleSlotBinding compressorBinding {"compressor",
                                               {"compressor.threshold", "compressor.ratio", "compressor.attack"}};
constexpr ModuleSlotBinding overdriveBinding {"ts9sim", {"ts9sim.drive", "ts9sim.tone", "ts9sim.level"}};
constexpr ModuleSlotBinding chorusBinding {"chorus",
                                           {"chorus.delay", "chorus.depth", "chorus.freq", "chorus.level"}};
constexpr ModuleSlotBinding delayBinding {"didest",
                                          {"didest.level", "didest.bpm", "didest.feedback", "didest.howpass"}};
constexpr ModuleSlotBinding phaserBinding {"phaser",
                                           {"phaser.level", "phaser.lfobpm", "phaser.depth", "phaser.feedback gain"}};
constexpr ModuleSlotBinding tremoloBinding {"tremolo", {"tremolo.depth", "tremolo.freq", "tremolo.wet_dry"}};
constexpr ModuleSlotBinding hallReverbBinding {"zita_rev1",
                                               {"zita_rev1.output.dry_wet_mix", "zita_rev1.decay_times.mid_rt60",
                                                "zita_rev1.input.in_delay", "zita_rev1.decay_times.hf_damping"}};
// The envelope filter registers under the "crybaby." prefix.
constexpr ModuleSlotBinding envelopeFilterBinding {"auto", {"crybaby.level", "crybaby.wah", "crybaby.wet_dry"}};
constexpr ModuleSlotBinding flangerBinding {
    "flanger", {"flanger.depth", "flanger.feedback gain", "flanger.lfobpm", "flanger.level"}};
constexpr ModuleSlotBinding fuzzFaceBinding {"fuzzfacegt",
                                             {"fuzzfacegt.Fuzz", "fuzzfacegt.Drive", "fuzzfacegt.Level"}};
constexpr ModuleSlotBinding ds1Binding {"bossds1", {"bossds1.drive", "bossds1.Tone", "bossds1.Level"}};

constexpr std::array<ModuleSlotBinding, moduleSlotCount> bindings {
    compressorBinding, compressorBinding, overdriveBinding,      overdriveBinding,      chorusBinding,
    delayBinding,      phaserBinding,     tremoloBinding,        tremoloBinding,        hallReverbBinding,
    envelopeFilterBinding, envelopeFilterBinding, flangerBinding, fuzzFaceBinding,      fuzzFaceBinding,
    ds1Binding,        ds1Binding,
};

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// A rate in hertz as the beats per minute the modulation modules take, within their 24..360 range.
float rateToBpm(float hz) { return std::clamp(hz * 60.0f, 24.0f, 360.0f); }

// The engine blends the flanger and the phaser with the dry signal itself, so their own mix stays at 0.
constexpr float engineMixes = 0.0f;
} // namespace

const std::array<ModuleSlotBinding, moduleSlotCount>& moduleSlotBindings() { return bindings; }

int boundVariableIndex(int slot, const char* id)
{
    if (slot < 0 || slot >= moduleSlotCount || id == nullptr)
        return -1;
    const auto& ids = bindings[static_cast<std::size_t>(slot)].variableIds;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != nullptr && std::strcmp(ids[i], id) == 0)
            return static_cast<int>(i);
    return -1;
}

BoundVariableValues boundVariableValues(int slot, const EffectSettings& s)
{
    switch (slot)
    {
        case compressorLeftSlot:
        case compressorRightSlot:
            return {std::sqrt(clamp01(s.compressor.threshold)) * 40.0f - 40.0f,
                    s.compressor.ratio * s.compressor.ratio * 10.5f + 1.5f, s.compressor.attack * 0.199f + 0.001f};
        case overdriveLeftSlot:
        case overdriveRightSlot:
            return {s.overdrive.drive, 100.0f * std::pow(10.0f, s.overdrive.tone), s.overdrive.level * 24.0f - 20.0f};
        case chorusSlot:
            return {0.012f, s.chorus.depth * 0.08f, s.chorus.rateHz, s.chorus.mix};
        case delaySlot:
            // The delay takes its time as a tempo whose beat is the delay time.
            return {std::clamp(s.delay.mix * 100.0f, 1.0f, 100.0f),
                    std::clamp(60000.0f / std::max(s.delay.timeMs, 1.0f), 24.0f, 360.0f),
                    std::clamp(s.delay.feedback * 100.0f, 1.0f, 99.0f),
                    200.0f * std::pow(90.0f, clamp01(s.delay.tone))};
        case phaserSlot:
            return {engineMixes, rateToBpm(s.phaser.rateHz), s.phaser.depth,
                    std::clamp(s.phaser.feedback, 0.0f, 0.95f)};
        case tremoloLeftSlot:
        case tremoloRightSlot:
            return {s.tremolo.depth, s.tremolo.rateHz, std::clamp(s.tremolo.mix * 100.0f, 0.0f, 100.0f)};
        case hallReverbSlot:
            // 0.06377551 = 1500 / 23520: damping 0..1 sweeps the high-frequency crossover from 23520 down to 1500 Hz.
            return {s.reverb.mix * 2.0f - 1.0f, std::clamp(s.reverb.decaySeconds, 1.0f, 8.0f),
                    std::clamp(s.reverb.predelayMs, 20.0f, 100.0f),
                    23520.0f * std::pow(0.06377551f, clamp01(s.reverb.damping))};
        case envelopeFilterLeftSlot:
        case envelopeFilterRightSlot:
            return {clamp01(s.envelopeFilter.range), clamp01(s.envelopeFilter.sensitivity),
                    std::clamp(s.envelopeFilter.mix * 100.0f, 0.0f, 100.0f)};
        case flangerSlot:
            return {clamp01(s.flanger.depth), std::clamp(s.flanger.feedback, 0.0f, 0.95f), rateToBpm(s.flanger.rateHz),
                    engineMixes};
        case fuzzFaceLeftSlot:
        case fuzzFaceRightSlot:
            return {clamp01(s.fuzzFace.fuzz), clamp01(s.fuzzFace.drive), clamp01(s.fuzzFace.level)};
        case ds1LeftSlot:
        case ds1RightSlot:
            return {clamp01(s.ds1.drive), clamp01(s.ds1.tone), clamp01(s.ds1.level) * 32.0f - 20.0f};
        default:
            return {};
    }
}
} // namespace veltrane
