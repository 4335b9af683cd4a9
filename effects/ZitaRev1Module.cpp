#include "effects/ZitaRev1Module.h"

#include "effects/ModuleRecord.h"
#include "effects/VariableRows.h"

namespace veltrane::fx
{
namespace
{
// Pairs of group id and group name, ended by nullptr.
const char* const kGroups[] = {"decay_times", "Decay Times in Bands", "equalizer1", "RM Peaking Equalizer 1",
                               "equalizer2",  "RM Peaking Equalizer 2", "input",    "Input",
                               "output",      "Output",                 nullptr};

// Registration order.
const VariableRow<ZitaRev1Controls> kVariables[] = {
    {"zita_rev1.decay_times.hf_damping", "HF Damp", "SL", &ZitaRev1Controls::hfDamping, 6000.0f, 1500.0f, 23520.0f,
     1.08f},
    {"zita_rev1.decay_times.lf_x", "Freq X", "SL", &ZitaRev1Controls::lfCrossover, 200.0f, 50.0f, 1000.0f, 1.08f},
    {"zita_rev1.decay_times.low_rt60", "Low", "SL", &ZitaRev1Controls::lowRt60, 3.0f, 1.0f, 8.0f, 1.08f},
    {"zita_rev1.decay_times.mid_rt60", "Mid", "SL", &ZitaRev1Controls::midRt60, 2.0f, 1.0f, 8.0f, 1.08f},
    {"zita_rev1.equalizer1.eq1_freq", "Freq", "SL", &ZitaRev1Controls::eq1Freq, 315.0f, 40.0f, 2500.0f, 1.08f},
    {"zita_rev1.equalizer1.eq1_level", "Level", "S", &ZitaRev1Controls::eq1Level, 0.0f, -15.0f, 15.0f, 0.1f},
    {"zita_rev1.equalizer2.eq2_freq", "Freq", "SL", &ZitaRev1Controls::eq2Freq, 1500.0f, 160.0f, 10000.0f, 1.08f},
    {"zita_rev1.equalizer2.eq2_level", "Level", "S", &ZitaRev1Controls::eq2Level, 0.0f, -15.0f, 15.0f, 0.1f},
    {"zita_rev1.input.in_delay", "Pre Delay", "S", &ZitaRev1Controls::inDelay, 60.0f, 20.0f, 100.0f, 1.0f},
    {"zita_rev1.output.dry_wet_mix", "Dry/Wet", "S", &ZitaRev1Controls::dryWetMix, 0.0f, -1.0f, 1.0f, 0.01f},
    {"zita_rev1.output.level", "Level", "S", &ZitaRev1Controls::level, 0.0f, -70.0f, 40.0f, 0.1f},
};

ZitaRev1State& reverb(EffectModuleDescriptor* handle)
{
    return moduleState<ZitaRev1Module>(handle).state;
}

void processStereo(std::int32_t count, const float* inputLeft, const float* inputRight, float* outputLeft,
                   float* outputRight, EffectModuleDescriptor* handle)
{
    processZitaRev1(reverb(handle), count, inputLeft, inputRight, outputLeft, outputRight);
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    setZitaRev1SampleRate(reverb(handle), rateHz);
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr)
        return 0;
    return registerVariableRows(registrar, reverb(registrar.module).controls, kVariables);
}

void clearState(EffectModuleDescriptor* handle)
{
    clearZitaRev1State(reverb(handle));
}
} // namespace

EffectModuleDescriptor* makeZitaRev1Module()
{
    // The lines are zero from construction; setSampleRate computes the rest.
    return newModuleRecord<ZitaRev1Module>(
        {"zita_rev1", "Zita Rev1", "Reverb", "", "", kGroups},
        stereoFunctions(processStereo, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
