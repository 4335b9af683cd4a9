#pragma once

namespace veltrane::recording
{
// The take recorder's state; the values are what listeners and stored settings see.
enum class RecState : int
{
    idle = 0,
    recording = 1,
    saving = 2,
    aborted = 3
};
} // namespace veltrane::recording
