// The editor's own control attachments: what the user does reaches the host as the framework's attachments report
// it (values and gestures), a change on the message thread shows at once, and a change from another thread waits,
// unshown, for the message-thread pump.
#include "ActionsTestSupport.h"

#include "editor/ControlAttachments.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace veltrane
{
namespace
{
// What the host hears: value changes and gesture edges, in order.
struct HostRecord : juce::AudioProcessorListener
{
    std::vector<juce::String> events;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        events.push_back("set " + juce::String(index) + " " + juce::String(value, 3));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + juce::String(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + juce::String(index));
    }
};

// A knob on treble, a switch on the delay and a box of the six amp models.
struct ModelBox : juce::ComboBox
{
    ModelBox()
    {
        for (int i = 1; i <= 6; ++i)
            addItem("model " + juce::String(i), i);
    }
};

struct ThreeControls
{
    explicit ThreeControls(VeltraneAudioProcessor& processor)
        : s(processor.parameters, param::treble, slider), b(processor.parameters, param::delayOn, toggle),
          c(processor.parameters, param::ampModel, box)
    {
    }

    juce::Slider slider;
    juce::ToggleButton toggle;
    ModelBox box;
    SliderAttachment s;
    ButtonAttachment b;
    ComboBoxAttachment c;
};

class Attachments : public ::testing::Test
{
protected:
    void SetUp() override { processor.addListener(&host); }
    void TearDown() override { processor.removeListener(&host); }

    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }
    juce::String index(const char* id) { return juce::String(parameter(id).getParameterIndex()); }

    // Sets a parameter the way host automation does, from a thread that is not the message thread.
    void automate(const char* id, float normalised)
    {
        auto& p = parameter(id);
        std::thread([&p, normalised] { p.setValueNotifyingHost(normalised); }).join();
    }

    VeltraneAudioProcessor processor;
    HostRecord host;
    juce::SharedResourcePointer<ParameterLinkPump> pump;
};

TEST_F(Attachments, SliderTakesTheParametersRangeTextAndValue)
{
    parameter(param::delayTimeMs).setValueNotifyingHost(0.25f);
    juce::Slider slider;
    SliderAttachment attachment(processor.parameters, param::delayTimeMs, slider);
    const auto& range = parameter(param::delayTimeMs).getNormalisableRange();
    EXPECT_DOUBLE_EQ(slider.getMinimum(), range.start);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), range.end);
    EXPECT_NEAR(slider.getValue(), range.snapToLegalValue(range.convertFrom0to1(0.25f)), 1e-3);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), parameter(param::delayTimeMs).getCurrentValueAsText());
    EXPECT_NEAR(slider.getDoubleClickReturnValue(),
                range.convertFrom0to1(parameter(param::delayTimeMs).getDefaultValue()), 1e-3);
}

TEST_F(Attachments, SliderDragIsOneGestureThatNotifiesTheHost)
{
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize(200, 20);
    SliderAttachment attachment(processor.parameters, param::gain, slider);
    host.events.clear();
    slider.mouseDown(testing::mouseAt(slider, 100.0f, 10.0f));
    slider.mouseDrag(testing::mouseAt(slider, 150.0f, 10.0f, true));
    slider.mouseDrag(testing::mouseAt(slider, 170.0f, 10.0f, true));
    slider.mouseUp(testing::mouseAt(slider, 170.0f, 10.0f, true));
    const auto i = index(param::gain);
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(), "begin " + i);
    EXPECT_EQ(host.events.back(), "end " + i);
    for (std::size_t k = 1; k + 1 < host.events.size(); ++k)
        EXPECT_TRUE(host.events[k].startsWith("set " + i)) << host.events[k];
    EXPECT_GT(slider.getValue(), 0.6);
    EXPECT_FLOAT_EQ(parameter(param::gain).getValue(), float(slider.getValue()));
}

TEST_F(Attachments, ButtonAndComboBoxChangesAreCompleteGestures)
{
    juce::ToggleButton toggle;
    ButtonAttachment buttonAttachment(processor.parameters, param::chorusOn, toggle);
    juce::ComboBox box;
    for (int i = 1; i <= 3; ++i)
        box.addItem("source " + juce::String(i), i);
    ComboBoxAttachment boxAttachment(processor.parameters, param::inputSource, box);
    host.events.clear();

    toggle.triggerClick();
    testing::pumpPendingMessages();
    box.setSelectedItemIndex(0, juce::sendNotificationSync);

    const auto t = index(param::chorusOn);
    const auto c = index(param::inputSource);
    EXPECT_EQ(host.events, (std::vector<juce::String> { "begin " + t, "set " + t + " 1.000", "end " + t,
                                                          "begin " + c, "set " + c + " 0.000", "end " + c }));
}

TEST_F(Attachments, ChangeOnTheMessageThreadShowsAtOnce)
{
    ThreeControls controls(processor);
    auto& [slider, toggle, box, s, b, c] = controls;

    parameter(param::treble).setValueNotifyingHost(0.3f);
    parameter(param::delayOn).setValueNotifyingHost(1.0f);
    parameter(param::ampModel).setValueNotifyingHost(0.6f);
    EXPECT_NEAR(slider.getValue(), 0.3, 1e-6);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(box.getSelectedItemIndex(), 3);
    EXPECT_FALSE(s.getLink()->hasPendingChange());
}

TEST_F(Attachments, ChangeFromAnotherThreadWaitsForThePump)
{
    ThreeControls controls(processor);
    auto& [slider, toggle, box, s, b, c] = controls;
    host.events.clear();

    automate(param::treble, 0.9f);
    automate(param::delayOn, 1.0f);
    automate(param::ampModel, 1.0f);
    // Untouched until the message thread picks the changes up; the host heard only the automation itself.
    EXPECT_NEAR(slider.getValue(), 0.5, 1e-6);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
    EXPECT_TRUE(s.getLink()->hasPendingChange());
    EXPECT_TRUE(b.getLink()->hasPendingChange());
    EXPECT_TRUE(c.getLink()->hasPendingChange());
    EXPECT_EQ(host.events.size(), 3u);

    pump->showPendingChanges();
    EXPECT_NEAR(slider.getValue(), 0.9, 1e-6);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(box.getSelectedItemIndex(), 5);
    EXPECT_FALSE(s.getLink()->hasPendingChange());
    // Showing the value is no user change: nothing goes back to the host.
    EXPECT_EQ(host.events.size(), 3u);
}

TEST_F(Attachments, PumpShowsChangesOnItsOwnTimer)
{
    juce::Slider slider;
    SliderAttachment s(processor.parameters, param::bass, slider);
    automate(param::bass, 0.125f);
    EXPECT_NE(slider.getValue(), 0.125);
    testing::pumpMessagesUntil([&] { return std::abs(slider.getValue() - 0.125) < 1e-6; });
    EXPECT_NEAR(slider.getValue(), 0.125, 1e-6);
}

TEST_F(Attachments, AControlThatDeletesAnotherAttachmentWhileShownIsSafe)
{
    juce::ToggleButton first, second;
    auto a = std::make_unique<ButtonAttachment>(processor.parameters, param::phaserOn, first);
    auto b = std::make_unique<ButtonAttachment>(processor.parameters, param::tremoloOn, second);
    const auto before = pump->linkCount();
    first.onClick = [&] { b.reset(); };
    automate(param::phaserOn, 1.0f);
    automate(param::tremoloOn, 1.0f);
    pump->showPendingChanges();
    EXPECT_TRUE(first.getToggleState());
    EXPECT_FALSE(second.getToggleState()); // its attachment went before its turn
    EXPECT_EQ(pump->linkCount(), before - 1);
    a.reset();
    EXPECT_EQ(pump->linkCount(), before - 2);
}
} // namespace
} // namespace veltrane
