/*
 * Finds a model id's index by exact text, falling back to 0.
 */
#include "engine/ToneKeyTables.h"

namespace veltrane
{
int ampModelIndexForId(const juce::String& id)
{
    for (std::size_t i = 0; i < ampModelIds.size(); ++i)
        if (id == ampModelIds[i])
            return int(i);
    return 0;
}
} // namespace veltrane
