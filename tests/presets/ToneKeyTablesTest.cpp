#include "engine/ParameterTable.h"
#include "engine/ToneKeyTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace veltrane
{
namespace
{
// The document must name every sound parameter exactly once, or a saved tone silently loses a control.
TEST(ToneKeyTables, NameEveryParameterButTheInputSourceExactlyOnce)
{
    std::map<std::string, int> uses;
    uses[param::ampModel]++;
    for (const auto& control : ampKeyTable)
    {
        EXPECT_STREQ(control.key, control.paramId);
        uses[control.paramId]++;
    }
    for (const auto& row : effectKeyTable)
    {
        const auto* onOff = findParameterSpec(row.switchId);
        ASSERT_NE(onOff, nullptr) << row.switchId;
        EXPECT_EQ(onOff->kind, ParameterKind::toggle) << row.switchId;
        uses[row.switchId]++;

        std::set<std::string> keys;
        bool ended = false;
        for (const auto& slot : row.values)
        {
            if (slot.key == nullptr)
            {
                ended = true;
                EXPECT_EQ(slot.paramId, nullptr) << row.key;
                continue;
            }
            EXPECT_FALSE(ended) << row.key << ": a filled slot after an empty one is never read";
            EXPECT_TRUE(keys.insert(slot.key).second) << row.key << "." << slot.key;
            const auto* parameter = findParameterSpec(slot.paramId);
            ASSERT_NE(parameter, nullptr) << slot.paramId;
            EXPECT_EQ(parameter->kind, ParameterKind::number) << slot.paramId;
            uses[slot.paramId]++;
        }
    }

    for (const auto& parameter : parameterTable())
    {
        const int expected = std::string(parameter.id) == param::inputSource ? 0 : 1;
        EXPECT_EQ(uses[parameter.id], expected) << parameter.id;
    }
    EXPECT_EQ(uses.size(), parameterCount); // also no id that the parameter table lacks
}

TEST(ToneKeyTables, ModelIdsFollowTheChoiceOrder)
{
    ASSERT_EQ(ampModelIds.size(), ampModelNames().size());
    const auto* model = findParameterSpec(param::ampModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->numChoices, int(ampModelIds.size()));

    for (std::size_t i = 0; i < ampModelIds.size(); ++i)
        EXPECT_EQ(ampModelIndexForId(ampModelIds[i]), int(i)) << ampModelIds[i];
    for (const char* other : { "", "Vox_AC30", "vox_ac30 ", "Clean Fender", "unknown" })
        EXPECT_EQ(ampModelIndexForId(other), 0) << "'" << other << "'";
}
} // namespace
} // namespace veltrane
