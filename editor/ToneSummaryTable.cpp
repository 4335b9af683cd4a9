/*
 * Defines the pedal table that the tone summary's code addresses by row number, so the order of
 * the rows carries meaning.
 */
#include "editor/ToneSummaryTable.h"

#include "engine/ParameterIds.h"

namespace veltrane
{
// A row added or removed among the first six also moves the split at summaryPedalsBeforeAmp;
// Chorus, row 6, is the first behind the amp.
const std::array<SummaryPedal, 15> summaryPedals { {
    { param::noiseGateOn, "Gate", 0xffaac8e6 },
    { param::compressorOn, "Comp", 0xff96e6a0 },
    { param::envFilterOn, "Env", 0xffe6fa64 },
    { param::overdriveOn, "TS9", 0xffffaa50 },
    { param::fuzzFaceOn, "Fuzz", 0xffdc3c40 },
    { param::ds1On, "DS-1", 0xffffeab4 },
    { param::chorusOn, "Chorus", 0xff6ee6e6 },
    { param::flangerOn, "Flange", 0xffaadcff },
    { param::delayOn, "Delay", 0xffffbc5a },
    { param::phaserOn, "Phaser", 0xffffe650 },
    { param::univibeOn, "Vibe", 0xffc8a0ff },
    { param::tremoloOn, "Trem", 0xffbe96f0 },
    { param::rotaryOn, "Rotary", 0xffffa85a },
    { param::springReverbOn, "Spring", 0xff8ce6c8 },
    { param::reverbOn, "Hall", 0xff8cc8f0 },
} };
} // namespace veltrane
