#include "engine/VeltraneAudioProcessor.h"

#include "engine/HeadlessMode.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterLayout.h"

namespace veltrane
{
VeltraneAudioProcessor::VeltraneAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "VeltraneState", createParameterLayout())
{
    parameters.addParameterListener(param::inputSource, &inputMute);
}

VeltraneAudioProcessor::~VeltraneAudioProcessor()
{
    parameters.removeParameterListener(param::inputSource, &inputMute);
}

const juce::String VeltraneAudioProcessor::getName() const { return "Veltrane"; }

void VeltraneAudioProcessor::prepareToPlay(double sampleRate, int)
{
    currentSampleRate = sampleRate;
    inputMute.muted.store(!isNonRealtime());
}

void VeltraneAudioProcessor::releaseResources() {}

void VeltraneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    if (inputMute.muted.load())
        buffer.clear();
}

double VeltraneAudioProcessor::getTailLengthSeconds() const { return 5.0; }
bool VeltraneAudioProcessor::acceptsMidi() const { return false; }
bool VeltraneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VeltraneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool VeltraneAudioProcessor::hasEditor() const { return true; }
int VeltraneAudioProcessor::getNumPrograms() { return 1; }
int VeltraneAudioProcessor::getCurrentProgram() { return 0; }
void VeltraneAudioProcessor::setCurrentProgram(int) {}
const juce::String VeltraneAudioProcessor::getProgramName(int) { return {}; }
void VeltraneAudioProcessor::changeProgramName(int, const juce::String&) {}

bool VeltraneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

juce::String VeltraneAudioProcessor::getSourcePresetId() const
{
    const juce::ScopedLock lock(sourcePresetLock);
    return sourcePresetId;
}

void VeltraneAudioProcessor::setSourcePresetId(const juce::String& id)
{
    const juce::ScopedLock lock(sourcePresetLock);
    sourcePresetId = id;
}
} // namespace veltrane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new veltrane::VeltraneAudioProcessor();
}
