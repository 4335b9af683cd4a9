/*
 * Holds the fixed table of names and descriptions that the amp model card shows, looked up by
 * position.
 */
#include "editor/AmpModelItems.h"

namespace veltrane
{
const std::array<AmpModelItem, 6> ampModelItems { {
    { "Clean Fender", "Captured Fender Twin Reverb \u2014 bright, headroom-rich American clean. Best for surf, indie "
                      "clean, jazz, picked arpeggios." },
    { "Vox AC30", "Captured Vox AC15 TopBoost \u2014 British class-A chime, jangly, mid-forward. Best for 60s pop, "
                  "britpop, modern indie jangle." },
    { "Plexi Crunch", "Captured Plexi-style clone \u2014 edge-of-breakup British crunch, EL34 midrange bark. Best for "
                      "classic rock, blues, 70s riffs." },
    { "Modern Hi-Gain", "Captured Peavey 5150 \u2014 tight modern American hi-gain, scooped, fast attack. Best for "
                        "metal, djent, hardcore." },
    { "Fuzz Stack", "Captured Sovtek + DOD FX56B fuzz stack \u2014 saturated, sustained, thick low end. Best for "
                    "60s/70s fuzz rock, doom, shoegaze." },
    { "Magnatone Warm", "Captured Magnatone Super 59 \u2014 warm, woody, lightly compressed vintage tube. Best for "
                        "indie warmth, bedroom-pop." },
} };
} // namespace veltrane
