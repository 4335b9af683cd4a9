#pragma once

// A host for one mono module instance in the engine's order (factory, sample rate, registration storing the
// defaults, activation, clear), with access to its variables by id. The registration can hand the module storage of
// the host's own instead of the module's float, for modules that must read through the returned pointer.

#include "effects/EffectModuleDescriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::fx::testing
{
class MonoModuleHost
{
public:
    enum class Storage
    {
        module, // the host returns the pointer it was given, like the engine
        host    // the host returns storage of its own
    };

    MonoModuleHost(EffectModuleDescriptor* (*factory)(), std::int32_t rateHz, Storage storage = Storage::module)
        : module(factory()), storageKind(storage)
    {
        module->setSampleRate(rateHz, module);
        current() = this;
        const ModuleRegistrar registrar{module, registerVariable, passThrough, passThrough};
        module->registerVariables(registrar);
        current() = nullptr;
        if (module->activate != nullptr)
            module->activate(true, module);
        module->clearState(module);
    }
    ~MonoModuleHost() { module->deleteInstance(module); }
    MonoModuleHost(const MonoModuleHost&) = delete;
    MonoModuleHost& operator=(const MonoModuleHost&) = delete;

    // The storage the module reads the variable from.
    float& variable(const std::string& id) { return *variables.at(id); }
    // The module's own float for the variable, as it passed it to the registration.
    float& moduleFloat(const std::string& id) { return *moduleFloats.at(id); }

    std::vector<float> process(const std::vector<float>& input)
    {
        std::vector<float> output(input.size());
        module->processMono(static_cast<std::int32_t>(input.size()), input.data(), output.data(), module);
        return output;
    }
    void clear() { module->clearState(module); }

    EffectModuleDescriptor* const module;

private:
    static MonoModuleHost*& current()
    {
        thread_local MonoModuleHost* host = nullptr;
        return host;
    }

    static float* registerVariable(const char* id, const char*, const char*, const char*, float* variable,
                                   float defaultValue, float, float, float, const ModuleValueName*)
    {
        MonoModuleHost& host = *current();
        host.moduleFloats[id] = variable;
        float* storage = variable;
        if (host.storageKind == Storage::host)
        {
            host.ownStorage.push_back(std::make_unique<float>());
            storage = host.ownStorage.back().get();
        }
        *storage = defaultValue;
        host.variables[id] = storage;
        return storage;
    }

    static float* passThrough(const char*, const char*, const char*, const char*, float* variable, float, float,
                              float, float, const ModuleValueName*)
    {
        return variable;
    }

    Storage storageKind;
    std::map<std::string, float*> variables;
    std::map<std::string, float*> moduleFloats;
    std::vector<std::unique_ptr<float>> ownStorage;
};
} // namespace veltrane::fx::testing
