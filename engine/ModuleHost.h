#pragma once

#include "effects/EffectModuleDescriptor.h"
#include "effects/ModuleCatalogue.h"
#include "engine/EngineSettings.h"
#include "engine/ModuleBindings.h"

#include <array>
#include <cstdint>

namespace veltrane
{
// The variable callback placed in every ModuleRegistrar: stores the registered default into the variable and, while
// a host on this thread is binding one of its instances, keeps the pointers the engine drives. Returns variable.
float* bindModuleVariable(const char* id, const char* label, const char* kind, const char* tooltip, float* variable,
                          float defaultValue, float minimum, float maximum, float step,
                          const fx::ModuleValueName* valueNames);

// Owns the engine's seventeen effect-module instances and the module variables the engine drives.
// Not thread-safe: one thread at a time creates, drives and releases it.
class ModuleHost
{
public:
    using FactoryLookup = fx::ModuleFactory (*)(const char* id);

    explicit ModuleHost(FactoryLookup lookup = fx::findModuleFactory) noexcept : findFactory(lookup) {}
    ~ModuleHost() { release(); }

    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Releases the current instances, then creates, rates, binds, activates and clears a new set. Every pedal's
    // state starts again from silence.
    void create(double sampleRate);

    // Returns every pedal's state to silence as create() does, but keeps the instances and the memory they hold:
    // each is rated, registered (every variable back to its default, the driven ones bound again) and cleared once
    // more. An instance that has processed nothing since it was started is still as it was then, and is left alone
    // at an unchanged rate. A slot whose module was never created or never activated gets a new instance.
    void restart(double sampleRate);

    // Deletes every instance, without deactivating it first, and forgets every bound pointer.
    void release() noexcept;

    // Writes the pedal settings into the bound variables; a variable whose pointer is not bound is skipped.
    void apply(const EffectSettings& settings) noexcept;

    // Both process in place; an absent instance, or one without the needed process function, leaves audio as it is.
    void processMono(int slot, float* samples, int count) noexcept;
    void processStereo(int slot, float* left, float* right, int count) noexcept;
    bool canProcessMono(int slot) const noexcept;
    bool canProcessStereo(int slot) const noexcept;

    // For looking at an instance. Audio the engine runs through an instance itself must take it from
    // instanceToPlay, or a restart would take the instance for one that played nothing.
    fx::EffectModuleDescriptor* instance(int slot) const noexcept;
    fx::EffectModuleDescriptor* instanceToPlay(int slot) noexcept;
    float* boundVariable(int slot, int index) const noexcept;

private:
    friend float* bindModuleVariable(const char*, const char*, const char*, const char*, float*, float, float, float,
                                     float, const fx::ModuleValueName*);

    void bind(int slot, const char* id, float* variable) noexcept;
    void createInstance(int slot, double sampleRate);
    void startInstance(int slot, double sampleRate);

    FactoryLookup findFactory;
    std::array<fx::EffectModuleDescriptor*, moduleSlotCount> effectModules {};
    std::array<std::array<float*, maxBoundVariablesPerSlot>, moduleSlotCount> boundVariables {};
    std::array<bool, moduleSlotCount> activated {}; // activate(true) succeeded, or the module has none
    std::array<bool, moduleSlotCount> played {};    // processed audio since it was started
    std::array<std::int32_t, moduleSlotCount> startedRate {};
};
} // namespace veltrane
