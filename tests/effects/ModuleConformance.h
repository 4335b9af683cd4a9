#pragma once

// One suite walks every module of the catalogue (ModuleConformanceTest.cpp): descriptor fields, variable
// registration rows in order, a count of 0 leaving the output untouched, in place equal to separate buffers,
// clearState equal to a fresh instance, silence staying silent, finite output at parameter extremes, no allocation
// while processing, and every byte released by deleteInstance (also after activation).
//
// How a module adds itself: in the module's own test file, register its expected rows once, at namespace scope:
//
//     namespace
//     {
//     const bool kConformanceRows = veltrane::fx::conformance::registerModuleRows({
//         "compressor", "Compressor", "Guitar Effects", "", "",
//         veltrane::fx::conformance::Channels::mono, /*hasActivate*/ false, /*hasLoadLayout*/ false,
//         {
//             {"compressor.attack", "Attack", "S", 0.002f, 0.0f, 1.0f, 0.001f},
//             ...
//         }});
//     } // namespace
//
// The rows are checked for every module in the catalogue; a module in the catalogue without rows fails, and rows
// whose module is missing from the catalogue fail too. The test binary counts heap allocations with the shared
// counter (support/AllocationCounter.cpp), which replaces the C library's allocator: no test file may replace
// operator new or the allocation functions.

#include "effects/EffectModuleDescriptor.h"

#include <string>
#include <vector>

namespace veltrane::fx::conformance
{
enum class Channels
{
    mono,
    stereo
};

struct ValueNameRow
{
    std::string valueId;
    std::string label; // empty stands for a null label
};

struct VariableRow
{
    std::string id;
    std::string label;
    std::string kind;
    float defaultValue;
    float minimum;
    float maximum;
    float step;
    std::vector<ValueNameRow> valueNames = {}; // empty: the module passes no list
};

struct ModuleRows
{
    std::string id;
    std::string name;
    std::string category;
    std::string shortName;
    std::string description;
    Channels channels;
    bool hasActivate;
    bool hasLoadLayout;
    std::vector<VariableRow> variables; // in registration order
    std::vector<std::string> groups = {}; // group id, group name, ...; empty: groups must be null

    // After clearState the output must equal a fresh instance's. Modules whose clearState by design keeps some
    // state (a resampler's history) name how many leading samples to skip and the tolerance after them.
    int clearStateSkip = 0;
    float clearStateTolerance = 0.0f;

    // Largest output magnitude allowed for silent input at the defaults.
    float silenceTolerance = 1e-6f;
};

// Returns true, so that a namespace-scope constant can hold the call.
bool registerModuleRows(ModuleRows rows);

// nullptr when no test file registered rows for that id.
const ModuleRows* findModuleRows(const std::string& id);
const std::vector<ModuleRows>& allModuleRows();
} // namespace veltrane::fx::conformance
