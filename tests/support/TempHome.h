#pragma once

#include <string>

namespace veltrane::testing
{
// Points HOME (and the XDG folders) at a new temporary folder, so a test never sees the user's own files.
// Returns the folder's path.
std::string useTemporaryHome();

// The temporary HOME made by useTemporaryHome, or empty before it ran.
const std::string& temporaryHome();
} // namespace veltrane::testing
