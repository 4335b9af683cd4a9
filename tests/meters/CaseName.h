#pragma once

#include <gtest/gtest.h>

#include <string>

namespace veltrane::testing
{
// Names each row of a parameterised suite after its `name` field.
struct CaseName
{
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};
} // namespace veltrane::testing
