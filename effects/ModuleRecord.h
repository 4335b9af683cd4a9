#pragma once

// Builds a module's record: a new, value-initialised module struct with its texts and functions filled in. Every
// factory goes through newModuleRecord, so the records differ only in what the modules really differ in.

#include "effects/EffectModuleDescriptor.h"

#include <new>

namespace veltrane::fx
{
// The texts a module shows; the ones not given stay empty.
struct ModuleTexts
{
    const char* id;
    const char* name;
    const char* category = "";
    const char* description = "";
    const char* shortName = "";
    const char* const* groups = nullptr;
};

struct ModuleFunctions
{
    ProcessMonoFunction processMono = nullptr;
    ProcessStereoFunction processStereo = nullptr;
    SetSampleRateFunction setSampleRate = nullptr;
    ActivateFunction activate = nullptr;
    RegisterVariablesFunction registerVariables = nullptr;
    ClearStateFunction clearState = nullptr;
    DeleteInstanceFunction deleteInstance = nullptr; // null: the module struct is simply deleted

    ModuleFunctions withActivate(ActivateFunction function) const
    {
        ModuleFunctions f = *this;
        f.activate = function;
        return f;
    }

    ModuleFunctions withDeleteInstance(DeleteInstanceFunction function) const
    {
        ModuleFunctions f = *this;
        f.deleteInstance = function;
        return f;
    }
};

inline ModuleFunctions monoFunctions(ProcessMonoFunction process, SetSampleRateFunction setSampleRate,
                                     RegisterVariablesFunction registerVariables, ClearStateFunction clearState)
{
    ModuleFunctions f;
    f.processMono = process;
    f.setSampleRate = setSampleRate;
    f.registerVariables = registerVariables;
    f.clearState = clearState;
    return f;
}

inline ModuleFunctions stereoFunctions(ProcessStereoFunction process, SetSampleRateFunction setSampleRate,
                                       RegisterVariablesFunction registerVariables, ClearStateFunction clearState)
{
    ModuleFunctions f;
    f.processStereo = process;
    f.setSampleRate = setSampleRate;
    f.registerVariables = registerVariables;
    f.clearState = clearState;
    return f;
}

template <typename Module>
void deleteModule(EffectModuleDescriptor* handle)
{
    delete static_cast<Module*>(handle);
}

// nullptr when memory is short. Module must derive from EffectModuleDescriptor.
template <typename Module>
EffectModuleDescriptor* newModuleRecord(const ModuleTexts& texts, const ModuleFunctions& functions)
{
    auto* m = new (std::nothrow) Module();
    if (m == nullptr)
        return nullptr;
    m->id = texts.id;
    m->name = texts.name;
    m->groups = texts.groups;
    m->description = texts.description;
    m->category = texts.category;
    m->shortName = texts.shortName;
    m->processMono = functions.processMono;
    m->processStereo = functions.processStereo;
    m->setSampleRate = functions.setSampleRate;
    m->activate = functions.activate;
    m->registerVariables = functions.registerVariables;
    m->clearState = functions.clearState;
    m->deleteInstance = functions.deleteInstance != nullptr ? functions.deleteInstance : deleteModule<Module>;
    return m;
}
} // namespace veltrane::fx
