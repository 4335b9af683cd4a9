#pragma once

// A small host for the delay and reverb tests: drives one stereo instance through the host order (factory, sample
// rate, registration with the defaults stored, activation, clear), keeps the registered variables by id so a test
// sets controls the way the engine does, and deletes the instance at the end.

#include "effects/EffectModuleDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace veltrane::fx::timetest
{
using VariableMap = std::map<std::string, float*>;

inline thread_local VariableMap* registering = nullptr;

inline float* recordVariable(const char* id, const char*, const char*, const char*, float* variable,
                             float defaultValue, float, float, float, const ModuleValueName*)
{
    if (variable != nullptr)
        *variable = defaultValue;
    if (registering != nullptr && id != nullptr && variable != nullptr)
        (*registering)[id] = variable;
    return variable;
}

class HostedStereoModule
{
public:
    HostedStereoModule(EffectModuleDescriptor* (*factory)(), std::int32_t rateHz) : module(factory())
    {
        if (module == nullptr)
            return;
        module->setSampleRate(rateHz, module);
        registering = &variables;
        const ModuleRegistrar registrar{module, recordVariable, recordVariable, recordVariable};
        module->registerVariables(registrar);
        registering = nullptr;
        if (module->activate != nullptr)
            module->activate(true, module);
        module->clearState(module);
    }
    ~HostedStereoModule()
    {
        if (module != nullptr)
            module->deleteInstance(module);
    }
    HostedStereoModule(const HostedStereoModule&) = delete;
    HostedStereoModule& operator=(const HostedStereoModule&) = delete;

    void set(const std::string& id, float value)
    {
        const auto found = variables.find(id);
        ASSERT_NE(found, variables.end()) << id << " was not registered";
        *found->second = value;
    }

    template <typename Module>
    Module& as()
    {
        return moduleState<Module>(module);
    }

    void process(std::vector<float>& left, std::vector<float>& right)
    {
        module->processStereo(static_cast<std::int32_t>(left.size()), left.data(), right.data(), left.data(),
                              right.data(), module);
    }

    // Runs silence through the module, e.g. to let a crossfade or a smoother settle.
    void runSilence(std::size_t count)
    {
        std::vector<float> left(count, 0.0f), right(count, 0.0f);
        process(left, right);
    }

    EffectModuleDescriptor* const module;
    VariableMap variables;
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

inline double energy(const std::vector<float>& samples, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}
} // namespace veltrane::fx::timetest
