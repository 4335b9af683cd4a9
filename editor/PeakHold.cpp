#include "editor/PeakHold.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
float PeakHold::usableLevel(float db) noexcept
{
    // The meters' own floor for silence, below the -120 dB the texts show.
    return std::isfinite(db) ? db : -140.0f;
}

void PeakHold::advance(float peakDb, float& holdDb, int& holdTicks) noexcept
{
    if (peakDb > holdDb)
    {
        holdDb = peakDb;
        holdTicks = heldTicks;
        return;
    }
    const bool expired = holdTicks <= 1;
    --holdTicks;
    if (expired)
    {
        holdDb = std::max(holdDb - fallPerTickDb, peakDb);
        holdTicks = 1;
    }
}
} // namespace veltrane
