#include "effects/ModuleCatalogue.h"

#include "effects/AutoWahModule.h"
#include "effects/BossDs1Module.h"
#include "effects/ChorusModule.h"
#include "effects/CompressorModule.h"
#include "effects/DidestModule.h"
#include "effects/FlangerModule.h"
#include "effects/FuzzFaceModule.h"
#include "effects/PhaserModule.h"
#include "effects/TremoloModule.h"
#include "effects/Ts9simModule.h"
#include "effects/ZitaRev1Module.h"

#include <cstring>

namespace veltrane::fx
{
namespace
{
// One row per module, in chain-table order. The last row only ends the list.
const ModuleCatalogueEntry kCatalogue[] = {
    {"compressor", makeCompressorModule},
    {"auto", makeAutoWahModule},
    {"ts9sim", makeTs9simModule},
    {"fuzzfacegt", makeFuzzFaceModule},
    {"bossds1", makeBossDs1Module},
    {"chorus", makeChorusModule},
    {"flanger", makeFlangerModule},
    {"didest", makeDidestModule},
    {"phaser", makePhaserModule},
    {"tremolo", makeTremoloModule},
    {"zita_rev1", makeZitaRev1Module},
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
