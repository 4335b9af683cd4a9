#include "engine/LoudnessWindow.h"

#include <algorithm>

namespace veltrane
{
void LoudnessWindow::prepare(double sampleRate)
{
    // 400 ms: the momentary-loudness window.
    const double samples = sampleRate > 0.0 ? 0.4 * sampleRate : 0.0;
    length = std::max(1, static_cast<int>(std::min(samples, 1.0e8)));
    entries.assign(static_cast<std::size_t>(length), 0.0f);
    writeIndex = 0;
    count = 0;
    sum = 0.0;
}
} // namespace veltrane
