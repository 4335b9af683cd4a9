#include "effects/ModuleCatalogue.h"

#include <cstring>

namespace veltrane::fx
{
namespace
{
// One row per module, in chain-table order. The last row only ends the list.
const ModuleCatalogueEntry kCatalogue[] = {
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
