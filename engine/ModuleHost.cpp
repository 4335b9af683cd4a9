#include "engine/ModuleHost.h"

#include <cstdint>

namespace veltrane
{
namespace
{
// Which host and slot the registering instance belongs to. Per thread, so engines of several plug-in instances can
// rebuild on different threads at the same moment.
struct BindingContext
{
    ModuleHost* host = nullptr;
    int slot = -1;
};

thread_local BindingContext bindingContext;

float* keepVariable(const char*, const char*, const char*, const char*, float* variable, float, float, float, float,
                    const fx::ModuleValueName*)
{
    return variable;
}

bool validSlot(int slot) noexcept { return slot >= 0 && slot < moduleSlotCount; }
} // namespace

float* bindModuleVariable(const char* id, const char*, const char*, const char*, float* variable, float defaultValue,
                          float, float, float, const fx::ModuleValueName*)
{
    if (variable != nullptr)
        *variable = defaultValue;

    if (id != nullptr && *id != '\0' && bindingContext.host != nullptr)
        bindingContext.host->bind(bindingContext.slot, id, variable);

    return variable;
}

void ModuleHost::bind(int slot, const char* id, float* variable) noexcept
{
    const int index = boundVariableIndex(slot, id);
    if (index >= 0)
        boundVariables[static_cast<std::size_t>(slot)][static_cast<std::size_t>(index)] = variable;
}

void ModuleHost::create(double sampleRate)
{
    release();
    for (int slot = 0; slot < moduleSlotCount; ++slot)
        createInstance(slot, sampleRate);
}

void ModuleHost::restart(double sampleRate)
{
    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        const auto index = static_cast<std::size_t>(slot);
        auto*& module = effectModules[index];
        if (module != nullptr && activated[index])
        {
            if (played[index] || startedRate[index] != static_cast<std::int32_t>(sampleRate))
                startInstance(slot, sampleRate);
            continue;
        }
        if (module != nullptr && module->deleteInstance != nullptr)
            module->deleteInstance(module);
        module = nullptr;
        boundVariables[static_cast<std::size_t>(slot)].fill(nullptr);
        createInstance(slot, sampleRate);
    }
}

void ModuleHost::createInstance(int slot, double sampleRate)
{
    const auto index = static_cast<std::size_t>(slot);
    const auto factory = findFactory != nullptr ? findFactory(moduleSlotBindings()[index].moduleId) : nullptr;
    auto* module = factory != nullptr ? factory() : nullptr;
    effectModules[index] = module;
    activated[index] = false;
    if (module == nullptr)
        return;

    startInstance(slot, sampleRate);
}

// The lifecycle up to the first block; activate runs only until it has succeeded once, since the memory it takes
// stays with the instance until it is deleted.
void ModuleHost::startInstance(int slot, double sampleRate)
{
    const auto index = static_cast<std::size_t>(slot);
    auto* module = effectModules[index];
    played[index] = false;
    startedRate[index] = static_cast<std::int32_t>(sampleRate);

    if (module->setSampleRate != nullptr)
        module->setSampleRate(static_cast<std::int32_t>(sampleRate), module);

    if (module->registerVariables != nullptr)
    {
        bindingContext = {this, slot};
        module->registerVariables({module, bindModuleVariable, keepVariable, keepVariable});
        bindingContext = {};
    }

    if (!activated[index])
        activated[index] = module->activate == nullptr || module->activate(true, module) == 0;

    if (module->clearState != nullptr)
        module->clearState(module);
}

void ModuleHost::release() noexcept
{
    for (auto& module : effectModules)
    {
        // Deleting releases any memory the instance allocated when it was activated.
        if (module != nullptr && module->deleteInstance != nullptr)
            module->deleteInstance(module);
        module = nullptr;
    }

    for (auto& slotVariables : boundVariables)
        slotVariables.fill(nullptr);
    activated.fill(false);
}

void ModuleHost::apply(const EffectSettings& settings) noexcept
{
    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        const auto& pointers = boundVariables[static_cast<std::size_t>(slot)];
        const auto values = boundVariableValues(slot, settings);
        for (std::size_t i = 0; i < pointers.size(); ++i)
            if (pointers[i] != nullptr)
                *pointers[i] = values[i];
    }
}

bool ModuleHost::canProcessMono(int slot) const noexcept
{
    const auto* module = instance(slot);
    return module != nullptr && module->processMono != nullptr;
}

bool ModuleHost::canProcessStereo(int slot) const noexcept
{
    const auto* module = instance(slot);
    return module != nullptr && module->processStereo != nullptr;
}

void ModuleHost::processMono(int slot, float* samples, int count) noexcept
{
    if (canProcessMono(slot))
    {
        auto* module = effectModules[static_cast<std::size_t>(slot)];
        played[static_cast<std::size_t>(slot)] = true;
        module->processMono(count, samples, samples, module);
    }
}

void ModuleHost::processStereo(int slot, float* left, float* right, int count) noexcept
{
    if (canProcessStereo(slot))
    {
        auto* module = effectModules[static_cast<std::size_t>(slot)];
        played[static_cast<std::size_t>(slot)] = true;
        module->processStereo(count, left, right, left, right, module);
    }
}

fx::EffectModuleDescriptor* ModuleHost::instance(int slot) const noexcept
{
    return validSlot(slot) ? effectModules[static_cast<std::size_t>(slot)] : nullptr;
}

fx::EffectModuleDescriptor* ModuleHost::instanceToPlay(int slot) noexcept
{
    if (!validSlot(slot))
        return nullptr;
    played[static_cast<std::size_t>(slot)] = true;
    return effectModules[static_cast<std::size_t>(slot)];
}

float* ModuleHost::boundVariable(int slot, int index) const noexcept
{
    if (!validSlot(slot) || index < 0 || index >= maxBoundVariablesPerSlot)
        return nullptr;
    return boundVariables[static_cast<std::size_t>(slot)][static_cast<std::size_t>(index)];
}
} // namespace veltrane
