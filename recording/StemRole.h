#pragma once

#include <array>

namespace veltrane::recording
{
// The three stems of a take, in the order they are created, listed and fed.
enum class Stem : int
{
    dry = 0,
    wet = 1,
    backing = 2
};

inline constexpr std::array<Stem, 3> allStems{Stem::dry, Stem::wet, Stem::backing};

// The role name used in stem file names and in take.json.
constexpr const char* stemRoleName(Stem stem)
{
    switch (stem)
    {
        case Stem::dry: return "dry";
        case Stem::wet: return "wet";
        case Stem::backing: return "backing";
    }
    return "";
}
} // namespace veltrane::recording
