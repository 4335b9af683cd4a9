#pragma once

// The parameter ids are the system's shared vocabulary: every subsystem names parameters through these.
namespace veltrane::param
{
inline constexpr const char* ampModel = "amp_model";
inline constexpr const char* inputSource = "input_source";
inline constexpr const char* gain = "gain";
inline constexpr const char* bass = "bass";
inline constexpr const char* middle = "middle";
inline constexpr const char* treble = "treble";
inline constexpr const char* presence = "presence";
inline constexpr const char* master = "master";

inline constexpr const char* reverbOn = "fx_reverb_on";
inline constexpr const char* delayOn = "fx_delay_on";
inline constexpr const char* chorusOn = "fx_chorus_on";
inline constexpr const char* phaserOn = "fx_phaser_on";
inline constexpr const char* tremoloOn = "fx_tremolo_on";
inline constexpr const char* overdriveOn = "fx_overdrive_on";
inline constexpr const char* compressorOn = "fx_compressor_on";
inline constexpr const char* noiseGateOn = "fx_noise_gate_on";
inline constexpr const char* envFilterOn = "fx_env_filter_on";
inline constexpr const char* flangerOn = "fx_flanger_on";
inline constexpr const char* rotaryOn = "fx_rotary_on";
inline constexpr const char* fuzzFaceOn = "fx_fuzz_face_on";
inline constexpr const char* ds1On = "fx_ds1_on";
inline constexpr const char* springReverbOn = "fx_spring_reverb_on";
inline constexpr const char* univibeOn = "fx_univibe_on";

inline constexpr const char* reverbMix = "reverb_mix";
inline constexpr const char* reverbDecayS = "reverb_decay_s";
inline constexpr const char* reverbPredelayMs = "reverb_predelay_ms";
inline constexpr const char* reverbDamping = "reverb_damping";
inline constexpr const char* delayMix = "delay_mix";
inline constexpr const char* delayTimeMs = "delay_time_ms";
inline constexpr const char* delayFeedback = "delay_feedback";
inline constexpr const char* delayTone = "delay_tone";
inline constexpr const char* chorusMix = "chorus_mix";
inline constexpr const char* chorusRateHz = "chorus_rate_hz";
inline constexpr const char* chorusDepth = "chorus_depth";
inline constexpr const char* phaserMix = "phaser_mix";
inline constexpr const char* phaserRateHz = "phaser_rate_hz";
inline constexpr const char* phaserDepth = "phaser_depth";
inline constexpr const char* phaserFeedback = "phaser_feedback";
inline constexpr const char* tremoloDepth = "tremolo_depth";
inline constexpr const char* tremoloRateHz = "tremolo_rate_hz";
inline constexpr const char* tremoloMix = "tremolo_mix";
inline constexpr const char* odDrive = "od_drive";
inline constexpr const char* odTone = "od_tone";
inline constexpr const char* odLevel = "od_level";
inline constexpr const char* fuzzFaceFuzz = "fuzz_face_fuzz";
inline constexpr const char* fuzzFaceDrive = "fuzz_face_drive";
inline constexpr const char* fuzzFaceLevel = "fuzz_face_level";
inline constexpr const char* ds1Drive = "ds1_drive";
inline constexpr const char* ds1Tone = "ds1_tone";
inline constexpr const char* ds1Level = "ds1_level";
inline constexpr const char* compThreshold = "comp_threshold";
inline constexpr const char* compRatio = "comp_ratio";
inline constexpr const char* compAttack = "comp_attack";
inline constexpr const char* noiseGateThreshold = "noise_gate_threshold";
inline constexpr const char* noiseGateRatio = "noise_gate_ratio";
inline constexpr const char* noiseGateAttack = "noise_gate_attack";
inline constexpr const char* noiseGateRelease = "noise_gate_release";
inline constexpr const char* envSensitivity = "env_sensitivity";
inline constexpr const char* envRange = "env_range";
inline constexpr const char* envMix = "env_mix";
inline constexpr const char* flangerRateHz = "flanger_rate_hz";
inline constexpr const char* flangerDepth = "flanger_depth";
inline constexpr const char* flangerFeedback = "flanger_feedback";
inline constexpr const char* flangerMix = "flanger_mix";
inline constexpr const char* rotarySpeed = "rotary_speed";
inline constexpr const char* rotaryBalance = "rotary_balance";
inline constexpr const char* rotaryMix = "rotary_mix";
inline constexpr const char* springMix = "spring_mix";
inline constexpr const char* springTension = "spring_tension";
inline constexpr const char* springDwell = "spring_dwell";
inline constexpr const char* univibeRateHz = "univibe_rate_hz";
inline constexpr const char* univibeDepth = "univibe_depth";
inline constexpr const char* univibeMix = "univibe_mix";
} // namespace veltrane::param
