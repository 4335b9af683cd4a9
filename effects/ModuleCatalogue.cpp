#include "effects/ModuleCatalogue.h"

#include "effects/ChorusModule.h"
#include "effects/FlangerModule.h"
#include "effects/PhaserModule.h"
#include "effects/TremoloModule.h"

#include <cstring>

namespace veltrane::fx
{
namespace
{
// One row per module, in chain-table order. The last row only ends the list.
const ModuleCatalogueEntry kCatalogue[] = {
    {"chorus", makeChorusModule},
    {"flanger", makeFlangerModule},
    {"phaser", makePhaserModule},
    {"tremolo", makeTremoloModule},
    {nullptr, nullptr},
};
} // namespace

ModuleCatalogue moduleCatalogue()
{
    return {kCatalogue, sizeof(kCatalogue) / sizeof(kCatalogue[0]) - 1};
}

ModuleFactory findModuleFactory(const char* id)
{
    if (id == nullptr)
        return nullptr;
    for (const auto& entry : moduleCatalogue())
        if (std::strcmp(entry.id, id) == 0)
            return entry.factory;
    return nullptr;
}
} // namespace veltrane::fx
