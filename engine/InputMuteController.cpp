#include "engine/InputMuteController.h"

#include "engine/ParameterIds.h"

namespace veltrane
{
void InputMuteController::parameterChanged(const juce::String& parameterID, float)
{
    if (parameterID == param::inputSource)
        muted.store(true);
}
} // namespace veltrane
