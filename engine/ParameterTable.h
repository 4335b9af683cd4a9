#pragma once

#include <array>
#include <cstddef>

namespace veltrane
{
enum class ParameterKind
{
    choice,
    toggle,
    number
};

// One row per host parameter, in host order. Numbers are plain values; a choice keeps its default item in
// defaultValue and its items in choices.
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float defaultValue = 0.0f;
    const char* const* choices = nullptr;
    int numChoices = 0;
};

inline constexpr std::size_t parameterCount = 73;

const std::array<ParameterSpec, parameterCount>& parameterTable();

// The row for an id, or nullptr.
const ParameterSpec* findParameterSpec(const char* id);

// Item texts of the two choice parameters, shared with the editor and web presets.
const std::array<const char*, 6>& ampModelNames();
const std::array<const char*, 3>& inputSourceNames();
} // namespace veltrane
