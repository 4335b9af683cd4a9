#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{
// The editor's look: dark widget colours, gold-on-grey knobs, rounded combo boxes, and every label in plain type.
// The editor window owns one and sets it on itself, so dialogs and toasts inside the editor inherit it.
class VeltraneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeltraneLookAndFeel();

    juce::Font getPopupMenuFont() override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    juce::Font getLabelFont(juce::Label& label) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
};
} // namespace veltrane
