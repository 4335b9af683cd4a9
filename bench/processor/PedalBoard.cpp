#include "PedalBoard.h"

#include "engine/EngineSettingsMap.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterTable.h"
#include "engine/VeltraneAudioProcessor.h"

#include <stdexcept>

namespace veltrane::bench
{
std::vector<const char*> pedalSwitchIds()
{
    std::vector<const char*> ids;
    for (const auto& row : effectSettingRows())
        if (row.isSwitch)
            ids.push_back(row.parameterId);
    return ids;
}

Configuration defaultsConfiguration() { return { "defaults, pedals off", {} }; }

Configuration everyPedalConfiguration()
{
    Configuration c { "gate + 14 pedals on", pedalSwitchIds() };
    c.switchesOn.insert(c.switchesOn.begin(), param::noiseGateOn);
    return c;
}

std::vector<Configuration> singlePedalConfigurations()
{
    std::vector<Configuration> list;
    list.push_back({ parameterName(param::noiseGateOn) + " alone", { param::noiseGateOn } });
    for (const char* id : pedalSwitchIds())
        list.push_back({ parameterName(id) + " alone", { id } });
    return list;
}

void apply(VeltraneAudioProcessor& processor, const Configuration& configuration)
{
    for (const char* id : configuration.switchesOn)
    {
        auto* parameter = processor.parameters.getParameter(id);
        if (parameter == nullptr)
            throw std::runtime_error(std::string("no parameter ") + id);
        parameter->setValueNotifyingHost(1.0f);
    }
}

std::string parameterName(const char* id)
{
    const auto* entry = findParameterSpec(id);
    return entry != nullptr ? std::string(entry->name) + " (" + id + ")" : std::string(id);
}
} // namespace veltrane::bench
