// The pedal detail dialog: its layout for three and four knobs, the knobs' texts from the catalogue's formatters,
// the bindings to the rack's parameters, what closing leaves behind, and how the picture fits its box.
#include "dialogs/PedalDetailModal.h"
#include "editor/PedalCatalogue.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace veltrane::ui
{
namespace
{
using R = juce::Rectangle<int>;

class PedalDetail : public ::testing::Test
{
protected:
    PedalDetail() { content.setBounds(0, 0, 1520, 800); }

    PedalDetailModal& open(std::size_t catalogueIndex)
    {
        content.openPedalDetail(pedalCatalogue()[catalogueIndex]);
        return detail;
    }

    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }

    VeltraneAudioProcessor processor;
    VeltraneEditorContent content { processor };
    PedalDetailModal& detail = content.pedalDetail;
};

TEST_F(PedalDetail, LayoutForFourAndThreeKnobs)
{
    // The card is 640 x 400 centred in 1520 x 800: x0 = 440, y0 = 200.
    struct Row
    {
        std::size_t pedal;
        int columnWidth;
    };
    for (const auto row : { Row { 0, 96 }, Row { 1, 128 }, Row { 14, 96 }, Row { 11, 128 } })
    {
        const auto& pedal = pedalCatalogue()[row.pedal];
        SCOPED_TRACE(pedal.title);
        auto& d = open(row.pedal);
        ASSERT_TRUE(d.isVisible());
        ASSERT_EQ(d.knobs.size(), (int) pedal.knobs.size());
        ASSERT_EQ(d.labels.size(), d.knobs.size());
        ASSERT_EQ(d.attachments.size(), d.knobs.size());
        EXPECT_EQ(d.closeButton.getBounds(), R(1044, 210, 24, 24));
        EXPECT_EQ(d.toggle.getBounds(), R(466, 514, 180, 28));
        for (int i = 0; i < d.knobs.size(); ++i)
        {
            const int columnX = 670 + i * row.columnWidth;
            EXPECT_EQ(d.labels.getUnchecked(i)->getBounds(), R(columnX + 8, 258, row.columnWidth - 16, 16)) << i;
            EXPECT_EQ(d.knobs.getUnchecked(i)->getBounds(), R(columnX + 8, 274, row.columnWidth - 16, 268)) << i;
            EXPECT_EQ(d.labels.getUnchecked(i)->getText(), pedal.knobs[(std::size_t) i].label);
        }
        EXPECT_EQ(d.title, pedal.title);
        d.close();
    }
}

TEST_F(PedalDetail, EachRackStripOpensItsOwnPedal)
{
    const auto& catalogue = pedalCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i)
    {
        ASSERT_TRUE(content.effectStrips[i].onOpenDetail) << i;
        content.effectStrips[i].onOpenDetail();
        EXPECT_TRUE(detail.isVisible());
        EXPECT_EQ(detail.title, catalogue[i].title);
        EXPECT_EQ(detail.knobs.size(), (int) catalogue[i].knobs.size());
        // The switch is bound to this pedal's own parameter.
        auto& on = parameter(catalogue[i].onParameterId);
        on.setValueNotifyingHost(1.0f);
        EXPECT_TRUE(detail.toggle.getToggleState()) << catalogue[i].title;
        on.setValueNotifyingHost(0.0f);
        EXPECT_FALSE(detail.toggle.getToggleState()) << catalogue[i].title;
    }
    detail.close();
}

TEST_F(PedalDetail, EveryKnobShowsItsCatalogueFormatting)
{
    // The binding gives a slider the parameter's own text; the catalogue's must win over it.
    const auto& catalogue = pedalCatalogue();
    for (std::size_t p = 0; p < catalogue.size(); ++p)
    {
        SCOPED_TRACE(catalogue[p].title);
        auto& d = open(p);
        for (int i = 0; i < d.knobs.size(); ++i)
        {
            const auto& knob = catalogue[p].knobs[(std::size_t) i];
            auto& slider = *d.knobs[i];
            ASSERT_TRUE(knob.format);
            for (double v : { slider.getMinimum(), slider.getMaximum(), (slider.getMinimum() + slider.getMaximum()) / 2 })
                EXPECT_EQ(slider.getTextFromValue(v), knob.format(v)) << knob.parameterId;
            EXPECT_EQ(slider.getTextFromValue(slider.getValue()), knob.format(slider.getValue()));
        }
        d.close();
    }

    // A few texts as the user reads them.
    parameter(param::reverbDecayS).setValueNotifyingHost(parameter(param::reverbDecayS).convertTo0to1(2.0f));
    parameter(param::reverbPredelayMs).setValueNotifyingHost(parameter(param::reverbPredelayMs).convertTo0to1(40.0f));
    auto& hall = open(13);
    EXPECT_EQ(hall.knobs[1]->getTextFromValue(hall.knobs[1]->getValue()), juce::String("2.00 s"));
    EXPECT_EQ(hall.knobs[2]->getTextFromValue(hall.knobs[2]->getValue()), juce::String("40 ms"));
    hall.close();
}

TEST_F(PedalDetail, KnobColoursComeFromThePalette)
{
    // Overdrive: bodyDark 0xff6e100a, accent 0xffffaa50, text 0xffffebdc.
    auto& d = open(3);
    auto& knob = *d.knobs[0];
    EXPECT_EQ(knob.findColour(juce::Slider::rotarySliderFillColourId), juce::Colour(0xffffaa50));
    EXPECT_EQ(knob.findColour(juce::Slider::rotarySliderOutlineColourId), juce::Colour(0xff440a06)); // x 0.625
    EXPECT_EQ(knob.findColour(juce::Slider::textBoxBackgroundColourId), juce::Colour(0xff490a06)); // x 2/3
    EXPECT_EQ(knob.findColour(juce::Slider::textBoxTextColourId), juce::Colour(0xebffebdc));
    EXPECT_EQ(d.toggle.onColour, juce::Colour(0xff6ee682));
    EXPECT_TRUE(knob.isTextBoxEditable() == false);
    d.close();
}

TEST_F(PedalDetail, KnobsAndSwitchMoveTheRackParameters)
{
    auto& d = open(3);
    auto& drive = parameter(param::odDrive);
    auto& on = parameter(param::overdriveOn);

    d.knobs[0]->setValue(0.8, juce::sendNotificationSync);
    EXPECT_NEAR(drive.getValue(), 0.8f, 1e-4f);
    drive.setValueNotifyingHost(0.25f);
    EXPECT_NEAR(d.knobs[0]->getValue(), 0.25, 1e-4) << "the knob follows changes made elsewhere";

    const bool wasOn = on.getValue() > 0.5f;
    d.toggle.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_EQ(on.getValue() > 0.5f, !wasOn);
    on.setValueNotifyingHost(wasOn ? 1.0f : 0.0f);
    EXPECT_EQ(d.toggle.getToggleState(), wasOn);
    d.close();
}

TEST_F(PedalDetail, ClosingLeavesNoControlBoundAndTheNextPedalOnlyItsOwn)
{
    auto& d = open(0); // four knobs
    d.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.knobs.size(), 0);
    EXPECT_EQ(d.labels.size(), 0);
    EXPECT_EQ(d.attachments.size(), 0);
    EXPECT_EQ(d.toggleAttachment, nullptr);
    EXPECT_EQ(d.getNumChildComponents(), 2) << "only the close button and the switch remain";
    EXPECT_EQ(d.title, juce::String("Noise Gate")) << "the title stays until the next pedal";

    // Automation of the closed pedal touches nothing of the dialog.
    const bool toggleBefore = d.toggle.getToggleState();
    parameter(param::noiseGateOn).setValueNotifyingHost(toggleBefore ? 0.0f : 1.0f);
    EXPECT_EQ(d.toggle.getToggleState(), toggleBefore);

    open(4); // three knobs
    EXPECT_EQ(d.knobs.size(), 3);
    EXPECT_EQ(d.getNumChildComponents(), 2 + 3 + 3);
    EXPECT_EQ(d.labels[0]->getText(), juce::String("FUZZ"));
    EXPECT_EQ(d.title, juce::String("Fuzz Face"));
    // Opening over an open dialog replaces the controls too.
    open(7);
    EXPECT_EQ(d.knobs.size(), 4);
    EXPECT_EQ(d.getNumChildComponents(), 2 + 4 + 4);
    d.close();
}

// A PNG of the given size, for a pedal whose picture is not a catalogue one.
juce::MemoryBlock pictureOf(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

TEST_F(PedalDetail, PictureFitsItsBoxKeepingItsShape)
{
    const auto wide = pictureOf(400, 200);
    auto pedal = pedalCatalogue()[5];
    pedal.imageData = wide.getData();
    pedal.imageSize = (int) wide.getSize();
    content.openPedalDetail(pedal);
    // The box is (466, 258, 180, 248): 180 wide at scale 0.45 is 90 high, centred vertically.
    EXPECT_EQ(detail.getPictureBox(), R(466, 258, 180, 248));
    const auto area = detail.getPictureArea();
    EXPECT_FLOAT_EQ(area.getWidth(), 180.0f);
    EXPECT_FLOAT_EQ(area.getHeight(), 90.0f);
    EXPECT_FLOAT_EQ(area.getX(), 466.0f);
    EXPECT_FLOAT_EQ(area.getY(), 258.0f + 79.0f);

    // The catalogue's pictures are taller than the box's shape: full height, centred across.
    open(0);
    const auto tall = detail.getPictureArea();
    EXPECT_FLOAT_EQ(tall.getHeight(), 248.0f);
    EXPECT_NEAR(tall.getCentreX(), 466.0f + 90.0f, 1e-3f);
    EXPECT_LT(tall.getWidth(), 180.0f);
    detail.close();
}
} // namespace
} // namespace veltrane::ui
