/*
 * Ties sliders, combo boxes and buttons to parameters in both directions. A parameter change comes
 * through the link to show, which sets the control; a user's change comes through the listener
 * callback and goes back to the link. Setting a control also fires that callback, so show raises
 * ignoreCallbacks to stop the value from being written back as if the user had made it.
 */
#include "editor/ControlAttachments.h"

namespace veltrane
{
namespace
{
// Returns null for an unknown id. The constructors then leave before adding themselves as
// listeners, so no callback can reach a null link.
std::unique_ptr<ParameterLink> makeLink(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                        std::function<void(float)> show)
{
    auto* parameter = parameters.getParameter(id);
    jassert(parameter != nullptr); // a control bound to an id the layout does not have
    if (parameter == nullptr)
        return nullptr;
    return std::make_unique<ParameterLink>(*parameter, std::move(show), parameters.undoManager);
}

// The parameter's range in the slider's terms, so that its skew and steps hold for the slider too.
juce::NormalisableRange<double> sliderRange(const juce::RangedAudioParameter& parameter)
{
    auto range = parameter.getNormalisableRange();
    // Works on its own copy of the range: the slider passes its ends with each call, and the
    // parameter's range stays as it is.
    auto withEnds = [range](double start, double end) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return range;
    };
    juce::NormalisableRange<double> result {
        (double) range.start, (double) range.end,
        [withEnds](double start, double end, double normalised) mutable {
            return (double) withEnds(start, end).convertFrom0to1((float) normalised);
        },
        [withEnds](double start, double end, double value) mutable {
            return (double) withEnds(start, end).convertTo0to1((float) value);
        },
        [withEnds](double start, double end, double value) mutable {
            return (double) withEnds(start, end).snapToLegalValue((float) value);
        }
    };
    // The constructor taking functions leaves these at their defaults, and the slider reads the
    // interval for its step and decimals.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

SliderAttachment::SliderAttachment(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                                   juce::Slider& s)
    : slider(s), link(makeLink(parameters, parameterId, [this](float value) { show(value); }))
{
    if (link == nullptr)
        return;
    auto& parameter = link->parameter;
    // Parameter texts work on normalised values and the slider on real ones, hence the
    // conversions. Both functions stay on the slider after the attachment is gone, so the
    // parameter must outlive their use.
    slider.valueFromTextFunction = [&parameter](const juce::String& text) {
        return (double) parameter.convertFrom0to1(parameter.getValueForText(text));
    };
    slider.textFromValueFunction = [&parameter](double value) {
        return parameter.getText(parameter.convertTo0to1((float) value), 0);
    };
    slider.setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()));
    // The range goes in before the first value, which would otherwise be clamped to the slider's
    // previous range.
    slider.setNormalisableRange(sliderRange(parameter));
    link->sendInitialUpdate();
    // setValue stays silent when the value is unchanged, so the hook is run once here regardless.
    slider.valueChanged();
    slider.addListener(this);
}

SliderAttachment::~SliderAttachment() { slider.removeListener(this); }

void SliderAttachment::show(float value)
{
    const juce::ScopedValueSetter<bool> quiet(ignoreCallbacks, true);
    // Notifies synchronously so that the slider's other listeners hear of the change while the
    // flag is still up.
    slider.setValue(value, juce::sendNotificationSync);
}

void SliderAttachment::sliderValueChanged(juce::Slider*)
{
    // Sends the value alone; the drag callbacks below open and close the gesture around it.
    if (!ignoreCallbacks)
        link->setValueAsPartOfGesture((float) slider.getValue());
}

void SliderAttachment::sliderDragStarted(juce::Slider*) { link->beginGesture(); }

void SliderAttachment::sliderDragEnded(juce::Slider*) { link->endGesture(); }

ComboBoxAttachment::ComboBoxAttachment(juce::AudioProcessorValueTreeState& parameters,
                                       const juce::String& parameterId, juce::ComboBox& box)
    : comboBox(box), link(makeLink(parameters, parameterId, [this](float value) { show(value); }))
{
    if (link == nullptr)
        return;
    link->sendInitialUpdate();
    comboBox.addListener(this);
}

ComboBoxAttachment::~ComboBoxAttachment() { comboBox.removeListener(this); }

void ComboBoxAttachment::show(float value)
{
    const auto normalised = link->parameter.convertTo0to1(value);
    // Spreads the items evenly over the normalised range: with six items, 0.4 times 5 selects
    // index 2. The box must therefore hold its items before it is attached.
    const auto index = juce::roundToInt(normalised * float(comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;
    const juce::ScopedValueSetter<bool> quiet(ignoreCallbacks, true);
    comboBox.setSelectedItemIndex(index, juce::sendNotificationSync);
}

void ComboBoxAttachment::comboBoxChanged(juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;
    const auto items = comboBox.getNumItems();
    // The reverse of show: index 2 of six gives 2 / 5 = 0.4. A single item would divide by zero,
    // so it maps to 0.
    const auto normalised = items > 1 ? float(comboBox.getSelectedItemIndex()) / float(items - 1) : 0.0f;
    // A pick has no drag around it, so it is sent as a whole gesture.
    link->setValueAsCompleteGesture(link->parameter.convertFrom0to1(normalised));
}

ButtonAttachment::ButtonAttachment(juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                                   juce::Button& b)
    : button(b), link(makeLink(parameters, parameterId, [this](float value) { show(value); }))
{
    if (link == nullptr)
        return;
    link->sendInitialUpdate();
    button.addListener(this);
}

ButtonAttachment::~ButtonAttachment() { button.removeListener(this); }

void ButtonAttachment::show(float value)
{
    const juce::ScopedValueSetter<bool> quiet(ignoreCallbacks, true);
    // A synchronous notification counts as a click and calls buttonClicked, which the flag
    // silences.
    button.setToggleState(value >= 0.5f, juce::sendNotificationSync);
}

void ButtonAttachment::buttonClicked(juce::Button*)
{
    // These are plain values, not normalised ones, so the parameter is expected to run from 0 to
    // 1.
    if (!ignoreCallbacks)
        link->setValueAsCompleteGesture(button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace veltrane
