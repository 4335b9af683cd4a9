#pragma once

// The record at the head of every effect module, and the registration protocol through which a module announces its
// controls. Modules are plain records of function pointers: no virtual calls, no exceptions, no locks.
//
// Everything lives in namespace veltrane::fx. A module is a struct that derives from EffectModuleDescriptor (so the
// descriptor is the first part of the object) and holds all of its state after it; a pointer to the descriptor is the
// module handle every function receives, and moduleState<T>() turns it back into the module's own struct.
//
// Host order for every instance: factory -> setSampleRate -> registerVariables -> activate(true) if present ->
// clearState -> processMono / processStereo once per block -> deleteInstance (no deactivation first).

#include <cstdint>

namespace veltrane::fx
{
// Written into EffectModuleDescriptor::version by every module.
constexpr std::int32_t kEffectModuleVersion = 0x0700;

struct EffectModuleDescriptor;
struct ModuleRegistrar;

// A host-side layout builder for generic hosts; this system never builds layouts, so it stays opaque.
struct ModuleLayoutBuilder;

// One entry of a value-name list: the n-th entry names variable value n. A list ends with {nullptr, nullptr}.
struct ModuleValueName
{
    const char* valueId;
    const char* label; // may be null
};

// Returns the storage from which the module reads that control from then on. The host of this system stores the
// default into `variable` and returns `variable` itself.
using RegisterVariableFunction = float* (*)(const char* id, const char* label, const char* kind, const char* tooltip,
                                            float* variable, float defaultValue, float minimum, float maximum,
                                            float step, const ModuleValueName* valueNames);

// Inputs and outputs may be the same buffers (the host always processes in place). A count <= 0 does nothing.
using ProcessMonoFunction = void (*)(std::int32_t count, const float* input, float* output,
                                     EffectModuleDescriptor* module);
using ProcessStereoFunction = void (*)(std::int32_t count, const float* inputLeft, const float* inputRight,
                                       float* outputLeft, float* outputRight, EffectModuleDescriptor* module);
using SetSampleRateFunction = void (*)(std::int32_t rateHz, EffectModuleDescriptor* module);
using ActivateFunction = std::int32_t (*)(bool start, EffectModuleDescriptor* module);
using RegisterVariablesFunction = std::int32_t (*)(const ModuleRegistrar& registrar);
using LoadLayoutFunction = std::int32_t (*)(const ModuleLayoutBuilder* builder, std::int32_t formatFlags);
using ClearStateFunction = void (*)(EffectModuleDescriptor* module);
using DeleteInstanceFunction = void (*)(EffectModuleDescriptor* module);

struct EffectModuleDescriptor
{
    std::int32_t version = kEffectModuleVersion;
    std::int32_t flags = 0;
    const char* id = "";
    const char* name = "";
    const char* const* groups = nullptr; // pairs of group id and group name, ended by nullptr
    const char* description = "";
    const char* category = "";
    const char* shortName = "";
    ProcessMonoFunction processMono = nullptr;     // mono modules only
    ProcessStereoFunction processStereo = nullptr; // stereo modules only
    SetSampleRateFunction setSampleRate = nullptr;
    ActivateFunction activate = nullptr; // only modules that allocate delay memory when activated
    RegisterVariablesFunction registerVariables = nullptr;
    LoadLayoutFunction loadLayout = nullptr; // never called here; modules may leave it null
    ClearStateFunction clearState = nullptr;
    DeleteInstanceFunction deleteInstance = nullptr;
};

struct ModuleRegistrar
{
    EffectModuleDescriptor* module = nullptr;
    RegisterVariableFunction registerVariable = nullptr;
    // No module calls these two; a host fills both with a function that binds nothing and returns `variable`.
    RegisterVariableFunction reservedRegister1 = nullptr;
    RegisterVariableFunction reservedRegister2 = nullptr;
};

// The module's own struct behind a handle. Module must derive from EffectModuleDescriptor.
template <typename Module>
inline Module& moduleState(EffectModuleDescriptor* handle)
{
    return *static_cast<Module*>(handle);
}
} // namespace veltrane::fx
