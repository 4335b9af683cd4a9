#include "effects/DidestModule.h"

#include "effects/ModuleRecord.h"
#include "effects/VariableRows.h"

namespace veltrane::fx
{
namespace
{
const ModuleValueName kModeNames[] = {
    {"plain", nullptr}, {"presence", nullptr}, {"tape", nullptr}, {"tape2", nullptr}, {nullptr, nullptr}};

// Three of these begin with a space; they are kept as the pedal has always shown them.
const ModuleValueName kNoteNames[] = {
    {"Dotted 1/2 note", nullptr},    {"1/2 note", nullptr},          {"1/2 note triplets", nullptr},
    {" Dotted 1/4 note", nullptr},   {"1/4 note", nullptr},          {"1/4 note triplets", nullptr},
    {"Dotted 1/8 note", nullptr},    {"1/8 note", nullptr},          {"1/8 note triplets", nullptr},
    {" Dotted 1/16 note", nullptr},  {"1/16 note", nullptr},         {"1/16 note triplets", nullptr},
    {"Dotted 1/32 note", nullptr},   {"1/32 note", nullptr},         {"1/32 note triplets", nullptr},
    {" Dotted 1/64 note", nullptr},  {"1/64 note", nullptr},         {"1/64 note triplets", nullptr},
    {nullptr, nullptr}};

// Registration order.
const VariableRow<DidestControls> kVariables[] = {
    {"didest.Freeze", "Freeze", "B", &DidestControls::freeze, 0.0f, 0.0f, 1.0f, 1.0f, nullptr},
    {"didest.bpm", "BPM", "S", &DidestControls::bpm, 120.0f, 24.0f, 360.0f, 1.0f, nullptr},
    {"didest.feedback", "Feedback", "S", &DidestControls::feedback, 50.0f, 1.0f, 100.0f, 1.0f, nullptr},
    {"didest.gain", "Gain", "S", &DidestControls::gain, 100.0f, 0.0f, 120.0f, 1.0f, nullptr},
    {"didest.highpass", "Hipass", "S", &DidestControls::highpass, 120.0f, 20.0f, 20000.0f, 1.0f, nullptr},
    {"didest.howpass", "Lopass", "S", &DidestControls::lowpass, 12000.0f, 20.0f, 20000.0f, 1.0f, nullptr},
    {"didest.level", "Level", "S", &DidestControls::level, 50.0f, 1.0f, 100.0f, 1.0f, nullptr},
    {"didest.mode", "Mode", "S", &DidestControls::mode, 0.0f, 0.0f, 3.0f, 1.0f, kModeNames},
    {"didest.notes", "Notes", "S", &DidestControls::notes, 4.0f, 0.0f, 17.0f, 1.0f, kNoteNames},
};

DidestState& didest(EffectModuleDescriptor* handle)
{
    return moduleState<DidestModule>(handle).state;
}

void processStereo(std::int32_t count, const float* inputLeft, const float* inputRight, float* outputLeft,
                   float* outputRight, EffectModuleDescriptor* handle)
{
    processDidest(didest(handle), count, inputLeft, inputRight, outputLeft, outputRight);
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    setDidestSampleRate(didest(handle), rateHz);
}

std::int32_t activate(bool start, EffectModuleDescriptor* handle)
{
    auto& state = didest(handle);
    if (!start)
    {
        releaseDidestLines(state);
        return 0;
    }
    if (isDidestActive(state))
        return 0;
    // Without its memory the module stays inactive and passes the dry signal through.
    return activateDidest(state) ? 0 : -1;
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr)
        return 0;
    return registerVariableRows(registrar, didest(registrar.module).controls, kVariables);
}

void clearState(EffectModuleDescriptor* handle)
{
    clearDidestState(didest(handle));
}

void deleteInstance(EffectModuleDescriptor* handle)
{
    auto* module = static_cast<DidestModule*>(handle);
    releaseDidestLines(module->state);
    delete module;
}
} // namespace

EffectModuleDescriptor* makeDidestModule()
{
    return newModuleRecord<DidestModule>(
        {"didest", "Digital Stereo Delay", "Echo / Delay", "Digital Delay Stereo Version", "Digi Delay S"},
        stereoFunctions(processStereo, setSampleRate, registerVariables, clearState)
            .withActivate(activate)
            .withDeleteInstance(deleteInstance));
}
} // namespace veltrane::fx
