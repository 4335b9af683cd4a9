#pragma once

// A minimal host for the modulation modules' own tests: drives one instance through the host order (factory,
// sample rate, registration with the defaults stored, activation, clear) and deletes it at the end.

#include "effects/EffectModuleDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace veltrane::fx::modtest
{
inline float* storeDefault(const char*, const char*, const char*, const char*, float* variable, float defaultValue,
                           float, float, float, const ModuleValueName*)
{
    if (variable != nullptr)
        *variable = defaultValue;
    return variable;
}

class HostedModule
{
public:
    HostedModule(EffectModuleDescriptor* (*factory)(), std::int32_t rateHz) : module(factory())
    {
        if (module == nullptr)
            return;
        module->setSampleRate(rateHz, module);
        const ModuleRegistrar registrar{module, storeDefault, storeDefault, storeDefault};
        module->registerVariables(registrar);
        if (module->activate != nullptr)
            module->activate(true, module);
        module->clearState(module);
    }
    ~HostedModule()
    {
        if (module != nullptr)
            module->deleteInstance(module);
    }
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;

    template <typename Module>
    Module& state()
    {
        return moduleState<Module>(module);
    }

    void processInPlace(std::vector<float>& left, std::vector<float>& right)
    {
        module->processStereo(static_cast<std::int32_t>(left.size()), left.data(), right.data(), left.data(),
                              right.data(), module);
    }
    void processInPlace(std::vector<float>& mono)
    {
        module->processMono(static_cast<std::int32_t>(mono.size()), mono.data(), mono.data(), module);
    }

    EffectModuleDescriptor* const module;
};

inline std::vector<float> noise(std::size_t count, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (auto& sample : samples)
        sample = distribution(generator);
    return samples;
}
} // namespace veltrane::fx::modtest
