#include "effects/ModuleCatalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace veltrane::fx
{
namespace
{
// The chain-table order the catalogue must keep; modules that have not landed are simply missing.
const char* const kModuleOrder[] = {"compressor", "auto",   "ts9sim", "fuzzfacegt", "bossds1",  "chorus",
                                    "flanger",    "didest", "phaser", "tremolo",    "zita_rev1"};

int orderIndex(const char* id)
{
    for (std::size_t i = 0; i < std::size(kModuleOrder); ++i)
        if (std::strcmp(kModuleOrder[i], id) == 0)
            return static_cast<int>(i);
    return -1;
}

TEST(ModuleCatalogue, EntriesAreKnownUniqueAndInChainOrder)
{
    std::set<std::string> seen;
    int previous = -1;
    for (const auto& entry : moduleCatalogue())
    {
        ASSERT_NE(entry.id, nullptr);
        const int index = orderIndex(entry.id);
        EXPECT_GE(index, 0) << entry.id << " is not a module of this system";
        EXPECT_GT(index, previous) << entry.id << " is out of chain order";
        previous = index;
        EXPECT_TRUE(seen.insert(entry.id).second) << entry.id << " is listed twice";
        EXPECT_NE(entry.factory, nullptr) << entry.id;
    }
}

TEST(ModuleCatalogue, LookupFindsEveryEntryAndNothingElse)
{
    for (const auto& entry : moduleCatalogue())
        EXPECT_EQ(findModuleFactory(entry.id), entry.factory) << entry.id;

    EXPECT_EQ(findModuleFactory(nullptr), nullptr);
    EXPECT_EQ(findModuleFactory(""), nullptr);
    EXPECT_EQ(findModuleFactory("no_such_module"), nullptr);
    EXPECT_EQ(findModuleFactory("Compressor"), nullptr); // ids are case-sensitive
    EXPECT_EQ(findModuleFactory("crybaby"), nullptr);    // the envelope filter's variable prefix is not its id
}
} // namespace
} // namespace veltrane::fx
