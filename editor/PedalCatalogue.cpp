/*
 * Describes the pedals as data: name, on/off parameter, four colour values, knobs and picture.
 * buildCatalogue assembles the table with the help of knob, and pedalCatalogue builds it on first
 * use and hands out the same constant table afterwards.
 */
#include "editor/PedalCatalogue.h"

#include "editor/PedalValueFormat.h"
#include "engine/ParameterIds.h"

#include <EditorResources.h>

namespace veltrane
{
namespace
{
// Knobs without a format of their own use formatKnobValue. Pass one where the value needs its own
// wording, as the delay's TIME does with formatMilliseconds while its MIX keeps the default.
PedalKnobSpec knob(const char* label, const char* id, std::function<juce::String(double)> format = formatKnobValue)
{
    // The format was taken by value, so it is moved on rather than copied a second time.
    return { label, id, std::move(format) };
}

// Returns the table by value; pedalCatalogue calls it once and keeps the result.
std::array<PedalSpec, pedalCount> buildCatalogue()
{
    using namespace param;
    namespace pic = EditorResources;
    // Fields are matched by position, so their order must follow PedalSpec. Fifteen pedals are
    // listed, ten with three knobs and five with four. More entries than pedalCount do not
    // compile, but too few would leave empty ones at the end without an error. The parameter ids
    // and resource names are found through the two namespace lines above; a knob given another
    // pedal's id would still compile, and so would a picture paired with another picture's size,
    // so check both when copying an entry.
    return { {
        { "Noise Gate", noiseGateOn, { 0xff464e5c, 0xff1c222e, 0xffaac8e6, 0xffe1e8f5 },
          { knob("THRESH", noiseGateThreshold), knob("RATIO", noiseGateRatio), knob("ATTACK", noiseGateAttack),
            knob("RELEASE", noiseGateRelease) },
          pic::noise_gate_png, pic::noise_gate_pngSize },
        { "Compressor", compressorOn, { 0xff245c44, 0xff0e2e1e, 0xff96e6a0, 0xffe1f5e6 },
          { knob("THRESH", compThreshold), knob("RATIO", compRatio), knob("ATTACK", compAttack) },
          pic::compressor_png, pic::compressor_pngSize },
        { "Envelope Filter", envFilterOn, { 0xff96aa2c, 0xff4c5c12, 0xffe6fa64, 0xff242e0a },
          { knob("SENS", envSensitivity), knob("RANGE", envRange), knob("MIX", envMix) },
          pic::envelope_filter_png, pic::envelope_filter_pngSize },
        { "Overdrive", overdriveOn, { 0xffb4281e, 0xff6e100a, 0xffffaa50, 0xffffebdc },
          { knob("DRIVE", odDrive), knob("TONE", odTone), knob("LEVEL", odLevel) },
          pic::overdrive_png, pic::overdrive_pngSize },
        { "Fuzz Face", fuzzFaceOn, { 0xff28282e, 0xff121216, 0xffdc3c40, 0xffe6e0d8 },
          { knob("FUZZ", fuzzFaceFuzz), knob("DRIVE", fuzzFaceDrive), knob("LEVEL", fuzzFaceLevel) },
          pic::fuzz_face_png, pic::fuzz_face_pngSize },
        { "DS-1", ds1On, { 0xffe48228, 0xff964e12, 0xffffeab4, 0xff28160a },
          { knob("DRIVE", ds1Drive), knob("TONE", ds1Tone), knob("LEVEL", ds1Level) },
          pic::ds1_png, pic::ds1_pngSize },
        { "Chorus", chorusOn, { 0xff105c7a, 0xff083248, 0xff6ee6e6, 0xffdcfafa },
          { knob("RATE", chorusRateHz, formatRateHz), knob("DEPTH", chorusDepth), knob("MIX", chorusMix) },
          pic::chorus_png, pic::chorus_pngSize },
        { "Flanger", flangerOn, { 0xff3c648c, 0xff18324e, 0xffaadcff, 0xffdcf0ff },
          { knob("RATE", flangerRateHz, formatRateHz), knob("DEPTH", flangerDepth),
            knob("FEEDBACK", flangerFeedback), knob("MIX", flangerMix) },
          pic::flanger_png, pic::flanger_pngSize },
        { "Phaser", phaserOn, { 0xffcea81e, 0xff8c6e0a, 0xffffe650, 0xff32280a },
          { knob("RATE", phaserRateHz, formatRateHz), knob("DEPTH", phaserDepth), knob("FEEDBACK", phaserFeedback),
            knob("MIX", phaserMix) },
          pic::phaser_png, pic::phaser_pngSize },
        { "Univibe", univibeOn, { 0xff4e2c86, 0xff241048, 0xffc8a0ff, 0xfff0e6ff },
          { knob("RATE", univibeRateHz, formatRateHz), knob("DEPTH", univibeDepth), knob("MIX", univibeMix) },
          pic::univibe_png, pic::univibe_pngSize },
        { "Tremolo", tremoloOn, { 0xff55328c, 0xff2a1652, 0xffbe96f0, 0xfff0e6ff },
          { knob("RATE", tremoloRateHz, formatRateHz), knob("DEPTH", tremoloDepth), knob("MIX", tremoloMix) },
          pic::tremolo_png, pic::tremolo_pngSize },
        { "Rotary", rotaryOn, { 0xff784024, 0xff3c1e10, 0xffffa85a, 0xfffadec4 },
          { knob("SPEED", rotarySpeed, formatRotarySpeed), knob("BALANCE", rotaryBalance), knob("MIX", rotaryMix) },
          pic::rotary_png, pic::rotary_pngSize },
        { "Spring Reverb", springReverbOn, { 0xff1e6e56, 0xff0c382c, 0xff8ce6c8, 0xffdcf8ec },
          { knob("MIX", springMix), knob("TENSION", springTension), knob("DWELL", springDwell) },
          pic::spring_reverb_png, pic::spring_reverb_pngSize },
        { "Hall Reverb", reverbOn, { 0xff1c265c, 0xff0a102e, 0xff8cc8f0, 0xffdcebfa },
          { knob("MIX", reverbMix), knob("DECAY", reverbDecayS, formatSeconds),
            knob("PREDELAY", reverbPredelayMs, formatMilliseconds), knob("DAMPING", reverbDamping) },
          pic::hall_reverb_png, pic::hall_reverb_pngSize },
        { "Delay", delayOn, { 0xff96501e, 0xff50280e, 0xffffbc5a, 0xfffae6c8 },
          { knob("TIME", delayTimeMs, formatMilliseconds), knob("FEEDBACK", delayFeedback), knob("TONE", delayTone),
            knob("MIX", delayMix) },
          pic::delay_png, pic::delay_pngSize },
    } };
}
} // namespace

// The array is const and shared by all callers, and the reference stays valid after the call, so
// it can be kept instead of copied.
const std::array<PedalSpec, pedalCount>& pedalCatalogue()
{
    // A local static is initialised when control first reaches it, and the language guarantees
    // that this happens once even if two threads arrive together. It also lets the static
    // initialiser of another source file use the table, which a global array here might not have
    // filled in yet.
    static const std::array<PedalSpec, pedalCount> catalogue = buildCatalogue();
    return catalogue;
}
} // namespace veltrane
