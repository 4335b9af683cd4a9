/*
 * Builds single cards on a processor's parameters and checks the binding in both directions. A
 * control changed with a synchronous notification must alter the raw parameter value, and a
 * parameter changed through the processor must move the control and its text. Each check reads the
 * result straight after the change, without running a message loop. The cards are local to their
 * tests while the fixture owns the processor, so the parameters outlive the cards attached to
 * them.
 */
#include "editor/AmpHeroComponent.h"
#include "editor/AmpInfoCardComponent.h"
#include "editor/AmpModelItems.h"
#include "editor/OutputMeterCardComponent.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace veltrane;

namespace
{
struct CardBindings : ::testing::Test
{
    VeltraneAudioProcessor processor;

    // The pointer is dereferenced unchecked, so the id must name an existing parameter.
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }
    float value(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }
    // Takes the value in the parameter's own units and normalises it first, because
    // setValueNotifyingHost expects 0 to 1.
    void setFromElsewhere(const char* id, float plainValue)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }
};

// Reaches the text box through the slider's children and takes the first label found. It throws if
// there is none, since a reference cannot report absence.
juce::Label& valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::runtime_error("slider has no value box");
}

// Takes the zero-based model index, which is one less than the box's item id. The text is decoded
// as UTF-8 because descriptions can hold characters such as the long dash.
juce::String description(int choice)
{
    return juce::String::fromUTF8(ampModelItems[static_cast<size_t>(choice)].description);
}

TEST_F(CardBindings, PickingAModelSetsTheParameterAndShowsItsDescription)
{
    AmpInfoCardComponent card(processor.parameters);
    EXPECT_EQ(card.modelBox.getSelectedId(), 1);
    EXPECT_EQ(card.descriptionLabel.getText(), description(0));

    // Item ids start at 1 because 0 means no selection in a ComboBox, so id 5 must store 4 in the
    // parameter and show description 4.
    card.modelBox.setSelectedId(5, juce::sendNotificationSync); // "Fuzz Stack"
    EXPECT_EQ(card.modelBox.getText(), "Fuzz Stack");
    EXPECT_FLOAT_EQ(value(param::ampModel), 4.0f);
    EXPECT_EQ(card.descriptionLabel.getText(), description(4));
    EXPECT_TRUE(card.descriptionLabel.getText().startsWith(juce::String::fromUTF8("Captured Sovtek + DOD FX56B "
                                                                                  "fuzz stack \u2014 ")));
}

TEST_F(CardBindings, AModelChangeFromElsewhereMovesTheBoxAndTheDescription)
{
    AmpInfoCardComponent card(processor.parameters);
    setFromElsewhere(param::ampModel, 2.0f);
    EXPECT_EQ(card.modelBox.getSelectedId(), 3);
    EXPECT_EQ(card.descriptionLabel.getText(), description(2));

    // A saved state restores the model the same way.
    setFromElsewhere(param::ampModel, 5.0f);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // Moves away from the saved model 5, so that finding id 6 afterwards proves the restore
    // changed the box.
    setFromElsewhere(param::ampModel, 0.0f);
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(card.modelBox.getSelectedId(), 6);
    EXPECT_EQ(card.descriptionLabel.getText(), description(5));

    // Clearing without a notification leaves the old description in place, hence the direct call
    // to updateDescription, which must cope with having no selection.
    card.modelBox.setSelectedId(0, juce::dontSendNotification);
    card.updateDescription();
    EXPECT_TRUE(card.descriptionLabel.getText().isEmpty());
}

TEST_F(CardBindings, EachAmpKnobTurnsItsOwnParameterAndShowsThreeDecimals)
{
    AmpHeroComponent card(processor.parameters);
    for (size_t i = 0; i < ampKnobs.size(); ++i)
    {
        SCOPED_TRACE(ampKnobs[i].label);
        auto& knob = card.knobs[i];
        EXPECT_EQ(card.knobLabels[i].getText(), ampKnobs[i].label);
        // The text function must survive the attachment, which installs the parameter's own.
        EXPECT_EQ(valueBoxOf(knob).getText(), juce::String(value(ampKnobs[i].parameterId), 3));

        // Every knob gets a different value, 0.13, 0.24, 0.35 and so on, so a knob wired to
        // another's parameter shows up in the inner loop.
        const float turned = 0.13f + 0.11f * static_cast<float>(i); // no default among them
        knob.setValue(turned, juce::sendNotificationSync);
        for (size_t j = 0; j < ampKnobs.size(); ++j)
        {
            if (j != i)
            {
                EXPECT_NE(value(ampKnobs[j].parameterId), turned) << "moved " << ampKnobs[j].parameterId;
            }
        }
        EXPECT_NEAR(value(ampKnobs[i].parameterId), turned, 1.0e-5f);
        EXPECT_EQ(valueBoxOf(knob).getText(), juce::String(turned, 3));
    }
}

TEST_F(CardBindings, AutomationTurnsTheKnobAndTypingSetsTheParameter)
{
    AmpHeroComponent card(processor.parameters);
    auto& gain = card.knobs[0];

    setFromElsewhere(param::gain, 0.25f);
    // 0.25 is exact in both float and double, so no tolerance is needed here, unlike for 0.7 and
    // 0.8.
    EXPECT_DOUBLE_EQ(gain.getValue(), 0.25);
    EXPECT_EQ(valueBoxOf(gain).getText(), "0.250");

    valueBoxOf(gain).setText("0.7", juce::sendNotificationSync);
    EXPECT_NEAR(value(param::gain), 0.7f, 1.0e-6f);
    EXPECT_EQ(valueBoxOf(gain).getText(), "0.700");

    // Typed values outside the range land on its end.
    valueBoxOf(gain).setText("5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(value(param::gain), 1.0f);
    EXPECT_EQ(valueBoxOf(gain).getText(), "1.000");
}

TEST_F(CardBindings, OutputCardKnobIsTheMasterLevel)
{
    OutputMeterCardComponent card(processor.parameters);
    AmpHeroComponent hero(processor.parameters);
    card.masterKnob.setValue(0.8, juce::sendNotificationSync);
    EXPECT_NEAR(value(param::master), 0.8f, 1.0e-6f);
    // Both master knobs follow the one parameter.
    EXPECT_NEAR(hero.knobs[5].getValue(), 0.8, 1.0e-6);
    // Turning the knob must leave the meter readout at its placeholder.
    EXPECT_EQ(card.readoutLabel.getText(), "-- dB");
}
} // namespace
