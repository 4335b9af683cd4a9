#pragma once

// Registration from a table: modules with many controls list them once, in registration order, as rows naming the
// member of their controls struct that each one binds.

#include "effects/EffectModuleDescriptor.h"

#include <cstddef>

namespace veltrane::fx
{
template <typename Controls>
struct VariableRow
{
    const char* id;
    const char* label;
    const char* kind;
    float Controls::*member;
    float defaultValue, minimum, maximum, step;
    const ModuleValueName* names = nullptr;
};

// Registers every row in order, each with an empty tooltip; a registrar without a module or callback registers
// nothing.
template <typename Controls, std::size_t Count>
std::int32_t registerVariableRows(const ModuleRegistrar& registrar, Controls& controls,
                                  const VariableRow<Controls> (&rows)[Count])
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    for (const auto& row : rows)
        registrar.registerVariable(row.id, row.label, row.kind, "", &(controls.*row.member), row.defaultValue,
                                   row.minimum, row.maximum, row.step, row.names);
    return 0;
}
} // namespace veltrane::fx
