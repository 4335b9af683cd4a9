#pragma once

#include "engine/EngineSettings.h"

#include <array>

namespace veltrane
{
// The engine's seventeen effect-module instances, in creation order: one per channel for the mono modules, one
// for each stereo module. The numbering is also the binding slot an instance registers its variables under.
enum ModuleSlot : int
{
    compressorLeftSlot,
    compressorRightSlot,
    overdriveLeftSlot,
    overdriveRightSlot,
    chorusSlot,
    delaySlot,
    phaserSlot,
    tremoloLeftSlot,
    tremoloRightSlot,
    hallReverbSlot,
    envelopeFilterLeftSlot,
    envelopeFilterRightSlot,
    flangerSlot,
    fuzzFaceLeftSlot,
    fuzzFaceRightSlot,
    ds1LeftSlot,
    ds1RightSlot,
    moduleSlotCount
};

inline constexpr int maxBoundVariablesPerSlot = 4;

// Which module fills a slot and which of its variables the engine drives. Unused id entries are nullptr.
struct ModuleSlotBinding
{
    const char* moduleId;
    std::array<const char*, maxBoundVariablesPerSlot> variableIds;
};

const std::array<ModuleSlotBinding, moduleSlotCount>& moduleSlotBindings();

// Index of id among the slot's bound variables, or -1 when the engine leaves that variable at its default.
int boundVariableIndex(int slot, const char* id);

// The values the pedal settings give the slot's bound variables, in the order of its variableIds. The left and
// right instance of a mono pedal get the same values.
using BoundVariableValues = std::array<float, maxBoundVariablesPerSlot>;
BoundVariableValues boundVariableValues(int slot, const EffectSettings& settings);
} // namespace veltrane
