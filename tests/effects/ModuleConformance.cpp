#include "ModuleConformance.h"

#include <utility>

namespace veltrane::fx::conformance
{
namespace
{
std::vector<ModuleRows>& registry()
{
    // Built on first use, so registrations from any file's static initialisers find it ready.
    static std::vector<ModuleRows> rows;
    return rows;
}
} // namespace

bool registerModuleRows(ModuleRows rows)
{
    registry().push_back(std::move(rows));
    return true;
}

const ModuleRows* findModuleRows(const std::string& id)
{
    for (const auto& rows : registry())
        if (rows.id == id)
            return &rows;
    return nullptr;
}

const std::vector<ModuleRows>& allModuleRows() { return registry(); }
} // namespace veltrane::fx::conformance
