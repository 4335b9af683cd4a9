#pragma once

// A host for one module instance in the engine's order (factory, sample rate, registration storing the defaults,
// activation, clear), deleted at the end, with access to its variables by id. The registration can hand the module
// storage of the host's own instead of the module's float, for modules that must read through the returned pointer.

#include "effects/EffectModuleDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::fx::testing
{
// A registration callback that stores the default and binds the module's own float, like the engine.
inline float* storeDefault(const char*, const char*, const char*, const char*, float* variable, float defaultValue,
                           float, float, float, const ModuleValueName*)
{
    if (variable != nullptr)
        *variable = defaultValue;
    return variable;
}

class ModuleTestHost
{
public:
    enum class Storage
    {
        module, // the host returns the pointer it was given, like the engine
        host    // the host returns storage of its own
    };

    // A factory that returns nullptr leaves module null and the host inert.
    ModuleTestHost(EffectModuleDescriptor* (*factory)(), std::int32_t rateHz, Storage storage = Storage::module)
        : module(factory()), storageKind(storage)
    {
        if (module == nullptr)
            return;
        module->setSampleRate(rateHz, module);
        current() = this;
        const ModuleRegistrar registrar{module, registerVariable, passThrough, passThrough};
        module->registerVariables(registrar);
        current() = nullptr;
        if (module->activate != nullptr)
            module->activate(true, module);
        module->clearState(module);
    }
    ~ModuleTestHost()
    {
        if (module != nullptr)
            module->deleteInstance(module);
    }
    ModuleTestHost(const ModuleTestHost&) = delete;
    ModuleTestHost& operator=(const ModuleTestHost&) = delete;

    template <typename Module>
    Module& state()
    {
        return moduleState<Module>(module);
    }

    // The storage the module reads the variable from.
    float& variable(const std::string& id) { return *variables.at(id); }
    // The module's own float for the variable, as it passed it to the registration.
    float& moduleFloat(const std::string& id) { return *moduleFloats.at(id); }

    // Sets a control the way the engine does: through the storage the registration returned.
    void set(const std::string& id, float value)
    {
        const auto found = variables.find(id);
        ASSERT_NE(found, variables.end()) << id << " was not registered";
        *found->second = value;
    }

    void clear() { module->clearState(module); }

    // Mono, in place, over [from, from + count) of samples.
    void process(std::vector<float>& samples, std::size_t from = 0, std::size_t count = SIZE_MAX)
    {
        count = std::min(count, samples.size() - from);
        module->processMono(static_cast<std::int32_t>(count), samples.data() + from, samples.data() + from, module);
    }

    // Mono, in place, in blocks of blockSize.
    void processInBlocks(std::vector<float>& samples, std::size_t blockSize)
    {
        for (std::size_t at = 0; at < samples.size(); at += blockSize)
            process(samples, at, blockSize);
    }

    // Mono, into a separate output buffer.
    std::vector<float> processed(const std::vector<float>& input)
    {
        std::vector<float> output(input.size());
        module->processMono(static_cast<std::int32_t>(input.size()), input.data(), output.data(), module);
        return output;
    }

    // Stereo, in place.
    void process(std::vector<float>& left, std::vector<float>& right)
    {
        module->processStereo(static_cast<std::int32_t>(left.size()), left.data(), right.data(), left.data(),
                              right.data(), module);
    }

    // Runs stereo silence through the module, e.g. to let a crossfade or a smoother settle.
    void runSilence(std::size_t count)
    {
        std::vector<float> left(count, 0.0f), right(count, 0.0f);
        process(left, right);
    }

    EffectModuleDescriptor* const module;

private:
    static ModuleTestHost*& current()
    {
        thread_local ModuleTestHost* host = nullptr;
        return host;
    }

    static float* registerVariable(const char* id, const char*, const char*, const char*, float* variable,
                                   float defaultValue, float, float, float, const ModuleValueName*)
    {
        ModuleTestHost& host = *current();
        float* storage = variable;
        if (host.storageKind == Storage::host)
        {
            host.ownStorage.push_back(std::make_unique<float>());
            storage = host.ownStorage.back().get();
        }
        if (storage != nullptr)
            *storage = defaultValue;
        if (id != nullptr && variable != nullptr)
        {
            host.moduleFloats[id] = variable;
            host.variables[id] = storage;
        }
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
