#pragma once

// "zita_rev1": the hall reverb pedal. The whole network lives inside the module object (close to 2 MB), so the
// factory is its only allocation.

#include "effects/EffectModuleDescriptor.h"
#include "effects/ZitaRev1Reverb.h"

namespace veltrane::fx
{
struct ZitaRev1Module : EffectModuleDescriptor
{
    ZitaRev1State state;
};

EffectModuleDescriptor* makeZitaRev1Module();
} // namespace veltrane::fx
