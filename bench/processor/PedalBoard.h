#pragma once

#include <string>
#include <vector>

namespace veltrane
{
class VeltraneAudioProcessor;
}

namespace veltrane::bench
{
// One pedal-board setting to measure: which switches are on (everything else stays at its default).
struct Configuration
{
    std::string name;
    std::vector<const char*> switchesOn;
};

// The fourteen pedal switches of the tone engine (the gate is the processor's own), in settings-record order.
std::vector<const char*> pedalSwitchIds();

Configuration defaultsConfiguration();     // everything at its default: every pedal and the gate off
Configuration everyPedalConfiguration();   // the gate and all fourteen pedals on
std::vector<Configuration> singlePedalConfigurations(); // one row per pedal, the pedal alone

// Sets the configuration's switches on through the host path; the processor reads them at its next block.
void apply(VeltraneAudioProcessor& processor, const Configuration& configuration);

// The parameter's display name, for tables.
std::string parameterName(const char* id);
} // namespace veltrane::bench
