// The plug-in state: the parameter tree, nothing else.
#include "engine/TreeDataCheck.h"
#include "engine/VeltraneAudioProcessor.h"

namespace veltrane
{
void VeltraneAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // copyState holds the tree's lock only while copying; the write happens outside it.
    const auto state = parameters.copyState();
    juce::MemoryOutputStream stream(destData, true);
    state.writeToStream(stream);
}

void VeltraneAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0 || !isCompleteTreeData(data, static_cast<size_t>(sizeInBytes)))
        return;
    const auto tree = juce::ValueTree::readFromData(data, static_cast<size_t>(sizeInBytes));
    if (!tree.isValid())
        return;
    parameters.replaceState(tree);
    setSourcePresetId({});
}
} // namespace veltrane
