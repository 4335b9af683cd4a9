#pragma once

// Every effect module present in this build, looked up by module id. A module that has not landed is simply absent:
// findModuleFactory returns nullptr for it and the host leaves that pedal's stage empty.

#include "effects/EffectModuleDescriptor.h"

#include <cstddef>

namespace veltrane::fx
{
// Returns a new instance that the caller owns until it passes it to its deleteInstance; may return nullptr.
using ModuleFactory = EffectModuleDescriptor* (*)();

struct ModuleCatalogueEntry
{
    const char* id;
    ModuleFactory factory;
};

struct ModuleCatalogue
{
    const ModuleCatalogueEntry* entries;
    std::size_t count;

    const ModuleCatalogueEntry* begin() const { return entries; }
    const ModuleCatalogueEntry* end() const { return entries + count; }
};

// The modules in chain-table order: compressor, auto, ts9sim, fuzzfacegt, bossds1, chorus, flanger, didest,
// phaser, tremolo, zita_rev1.
ModuleCatalogue moduleCatalogue();

// nullptr for an unknown id or a null id. Ids compare exactly (case-sensitive).
ModuleFactory findModuleFactory(const char* id);
} // namespace veltrane::fx
