#pragma once

#include <cstddef>

namespace veltrane
{
// True when the bytes hold exactly one complete tree in JUCE's value-tree stream format (trailing bytes allowed):
// every count fits in what is left, nothing is read past the end. JUCE's own reader pads short data with zeros and
// loops over absurd counts, so a corrupt state would reset parameters or stall the host.
bool isCompleteTreeData(const void* data, std::size_t size);
} // namespace veltrane
