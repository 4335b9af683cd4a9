#pragma once

#include <array>

namespace veltrane
{
// What the amp model card lists: item i (combo id i + 1) stands for amp_model choice i. The card's names differ in
// part from the parameter's choice names, so they are kept here rather than borrowed from the parameter.
struct AmpModelItem
{
    const char* text;
    const char* description;
};

extern const std::array<AmpModelItem, 6> ampModelItems;
} // namespace veltrane
