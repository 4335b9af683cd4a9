#pragma once

// "didest": the stereo echo pedal. The delay is one beat of the "didest.bpm" tempo; the two 4 MiB lines exist only
// while the module is active.

#include "effects/DidestDelay.h"
#include "effects/EffectModuleDescriptor.h"

namespace veltrane::fx
{
struct DidestModule : EffectModuleDescriptor
{
    DidestState state;
};

EffectModuleDescriptor* makeDidestModule();
} // namespace veltrane::fx
