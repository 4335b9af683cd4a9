#include "engine/EngineSettingsMap.h"

#include "engine/ParameterIds.h"

namespace veltrane
{
namespace
{
using namespace param;
using S = EffectSettings;

#define VELTRANE_ON(id, block) EffectSettingRow { id, true, nullptr, [](S& s) -> bool& { return s.block.on; } }
#define VELTRANE_VALUE(id, block, field) \
    EffectSettingRow { id, false, [](S& s) -> float& { return s.block.field; }, nullptr }

const std::array<EffectSettingRow, effectSettingCount> rows { {
    VELTRANE_ON(compressorOn, compressor),
    VELTRANE_VALUE(compThreshold, compressor, threshold),
    VELTRANE_VALUE(compRatio, compressor, ratio),
    VELTRANE_VALUE(compAttack, compressor, attack),
    VELTRANE_ON(overdriveOn, overdrive),
    VELTRANE_VALUE(odDrive, overdrive, drive),
    VELTRANE_VALUE(odTone, overdrive, tone),
    VELTRANE_VALUE(odLevel, overdrive, level),
    VELTRANE_ON(fuzzFaceOn, fuzzFace),
    VELTRANE_VALUE(fuzzFaceFuzz, fuzzFace, fuzz),
    VELTRANE_VALUE(fuzzFaceDrive, fuzzFace, drive),
    VELTRANE_VALUE(fuzzFaceLevel, fuzzFace, level),
    VELTRANE_ON(ds1On, ds1),
    VELTRANE_VALUE(ds1Drive, ds1, drive),
    VELTRANE_VALUE(ds1Tone, ds1, tone),
    VELTRANE_VALUE(ds1Level, ds1, level),
    VELTRANE_ON(chorusOn, chorus),
    VELTRANE_VALUE(chorusMix, chorus, mix),
    VELTRANE_VALUE(chorusRateHz, chorus, rateHz),
    VELTRANE_VALUE(chorusDepth, chorus, depth),
    VELTRANE_ON(delayOn, delay),
    VELTRANE_VALUE(delayMix, delay, mix),
    VELTRANE_VALUE(delayTimeMs, delay, timeMs),
    VELTRANE_VALUE(delayFeedback, delay, feedback),
    VELTRANE_VALUE(delayTone, delay, tone),
    VELTRANE_ON(phaserOn, phaser),
    VELTRANE_VALUE(phaserMix, phaser, mix),
    VELTRANE_VALUE(phaserRateHz, phaser, rateHz),
    VELTRANE_VALUE(phaserDepth, phaser, depth),
    VELTRANE_VALUE(phaserFeedback, phaser, feedback),
    VELTRANE_ON(tremoloOn, tremolo),
    VELTRANE_VALUE(tremoloDepth, tremolo, depth),
    VELTRANE_VALUE(tremoloRateHz, tremolo, rateHz),
    VELTRANE_VALUE(tremoloMix, tremolo, mix),
    VELTRANE_ON(reverbOn, reverb),
    VELTRANE_VALUE(reverbMix, reverb, mix),
    VELTRANE_VALUE(reverbDecayS, reverb, decaySeconds),
    VELTRANE_VALUE(reverbPredelayMs, reverb, predelayMs),
    VELTRANE_VALUE(reverbDamping, reverb, damping),
    VELTRANE_ON(envFilterOn, envelopeFilter),
    VELTRANE_VALUE(envSensitivity, envelopeFilter, sensitivity),
    VELTRANE_VALUE(envRange, envelopeFilter, range),
    VELTRANE_VALUE(envMix, envelopeFilter, mix),
    VELTRANE_ON(flangerOn, flanger),
    VELTRANE_VALUE(flangerRateHz, flanger, rateHz),
    VELTRANE_VALUE(flangerDepth, flanger, depth),
    VELTRANE_VALUE(flangerFeedback, flanger, feedback),
    VELTRANE_VALUE(flangerMix, flanger, mix),
    VELTRANE_ON(rotaryOn, rotary),
    VELTRANE_VALUE(rotarySpeed, rotary, speed),
    VELTRANE_VALUE(rotaryBalance, rotary, balance),
    VELTRANE_VALUE(rotaryMix, rotary, mix),
    VELTRANE_ON(springReverbOn, springReverb),
    VELTRANE_VALUE(springMix, springReverb, mix),
    VELTRANE_VALUE(springTension, springReverb, tension),
    VELTRANE_VALUE(springDwell, springReverb, dwell),
    VELTRANE_ON(univibeOn, univibe),
    VELTRANE_VALUE(univibeRateHz, univibe, rateHz),
    VELTRANE_VALUE(univibeDepth, univibe, depth),
    VELTRANE_VALUE(univibeMix, univibe, mix),
} };

#undef VELTRANE_ON
#undef VELTRANE_VALUE

const std::array<AmpSettingRow, 6> ampRows { {
    { gain, &AmpSettings::gain },
    { bass, &AmpSettings::bass },
    { middle, &AmpSettings::middle },
    { treble, &AmpSettings::treble },
    { presence, &AmpSettings::presence },
    { master, &AmpSettings::master },
} };
} // namespace

const std::array<EffectSettingRow, effectSettingCount>& effectSettingRows() { return rows; }
const std::array<AmpSettingRow, 6>& ampSettingRows() { return ampRows; }
} // namespace veltrane
