/*
 * Carries values between one parameter and one control. Towards the control, a change on the
 * message thread is shown at once, while one from another thread sets a flag that the pump
 * collects later. Towards the host, edits are sent between beginGesture and endGesture, and values
 * are converted between the control's units and 0 to 1 on the way.
 */
#include "editor/ParameterLink.h"

namespace veltrane
{
ParameterLink::ParameterLink(juce::RangedAudioParameter& p, std::function<void(float)> show,
                             juce::UndoManager* undo)
    : parameter(p), undoManager(undo), showValue(std::move(show))
{
    // Joined before listening, so the pump already knows the link when the first change is marked.
    pump->add(*this);
    parameter.addListener(this);
}

ParameterLink::~ParameterLink()
{
    // Removing the listener waits for a notification in progress on another thread, so none can follow.
    parameter.removeListener(this);
    pump->remove(*this);
}

void ParameterLink::sendInitialUpdate() { show(parameter.getValue()); }

void ParameterLink::setValueAsCompleteGesture(float newValue)
{
    const auto normalised = parameter.convertTo0to1(newValue);
    // An unchanged value opens neither a gesture nor an undo transaction.
    if (parameter.getValue() == normalised)
        return;
    beginGesture();
    parameter.setValueNotifyingHost(normalised);
    endGesture();
}

void ParameterLink::beginGesture()
{
    // A new transaction first, so that the whole gesture is undone separately from earlier edits.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void ParameterLink::setValueAsPartOfGesture(float newValue)
{
    const auto normalised = parameter.convertTo0to1(newValue);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost(normalised);
}

void ParameterLink::endGesture() { parameter.endChangeGesture(); }

void ParameterLink::showPendingChange()
{
    // The flag is cleared before the value is read: a change arriving in between sets it again and
    // is shown on the next tick.
    if (pending.exchange(false, std::memory_order_acq_rel))
        show(parameter.getValue());
}

void ParameterLink::parameterValueChanged(int, float newValue)
{
    if (messageThread.isCurrent())
    {
        pending.store(false, std::memory_order_relaxed);
        show(newValue);
    }
    else
    {
        // The only thing done on a foreign thread: no lock, no allocation, no message.
        pending.store(true, std::memory_order_release);
    }
}

void ParameterLink::show(float normalisedValue)
{
    if (showValue != nullptr)
        showValue(parameter.convertFrom0to1(normalisedValue));
}
} // namespace veltrane
