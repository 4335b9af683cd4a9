// Toasts: placement, the fade schedule tick by tick, a click's quick fade, stacking, colours, and a toast's life
// tied to the component it was shown on.
#include "EditorTestSupport.h"

#include "editor/GenerateToast.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
using testing::toastsOn;
using ui::GenerateToast;

// Shows a toast and takes its clock over: the test ticks it instead of the 20 ms timer.
GenerateToast& showToast(juce::Component& parent, int kind = GenerateToast::amber)
{
    GenerateToast::show(parent, "Loaded from web", "Plexi Crunch", kind);
    auto* toast = toastsOn(parent).back();
    EXPECT_TRUE(toast->isTimerRunning());
    EXPECT_EQ(toast->getTimerInterval(), 20);
    toast->stopTimer();
    return *toast;
}

void tick(GenerateToast& toast, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        toast.timerCallback();
}

void click(GenerateToast& toast)
{
    const auto now = juce::Time::getCurrentTime();
    toast.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, &toast, &toast, now, { 10.0f, 10.0f }, now, 1, false));
}

class Toasts : public ::testing::Test
{
protected:
    Toasts() { parent.setSize(1520, 800); }
    juce::Component parent;
};

TEST_F(Toasts, SitsInTheTopRightCornerOnTop)
{
    juce::Component other;
    parent.addAndMakeVisible(other);
    auto& toast = showToast(parent);
    EXPECT_EQ(toast.getBounds(), juce::Rectangle<int>(1156, 24, 340, 72));
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(parent.getChildren().getLast(), &toast);
    EXPECT_EQ(toast.getAlpha(), 0.0f);
    delete &toast;
}

TEST_F(Toasts, FadesInHoldsAndFadesOutOverSixSeconds)
{
    auto& toast = showToast(parent);
    juce::Component::SafePointer<GenerateToast> watch(&toast);
    // Opacity set on the tick whose elapsed time is 0, 20, 100 and 200 ms.
    const std::pair<int, float> fadeIn[] = { { 0, 0.0f }, { 1, 0.1f }, { 5, 0.5f }, { 10, 1.0f } };
    int done = 0;
    for (const auto& [elapsedTicks, alpha] : fadeIn)
    {
        tick(toast, elapsedTicks + 1 - done);
        done = elapsedTicks + 1;
        EXPECT_FLOAT_EQ(toast.getAlpha(), alpha) << "after " << elapsedTicks * 20 << " ms";
    }
    // Remaining 400, 200 and 20 ms.
    const std::pair<int, float> fadeOut[] = { { 280, 1.0f }, { 290, 0.5f }, { 299, 0.05f } };
    for (const auto& [elapsedTicks, alpha] : fadeOut)
    {
        tick(toast, elapsedTicks + 1 - done);
        done = elapsedTicks + 1;
        EXPECT_FLOAT_EQ(toast.getAlpha(), alpha) << "after " << elapsedTicks * 20 << " ms";
    }
    // That was tick 300: the toast left its parent and is deleted by the message loop.
    EXPECT_TRUE(toastsOn(parent).empty());
    EXPECT_NE(watch.getComponent(), nullptr);
    testing::pumpPendingMessages();
    EXPECT_EQ(watch.getComponent(), nullptr);
}

TEST_F(Toasts, AClickShortensTheLifeToAQuickFadeOnce)
{
    auto& toast = showToast(parent);
    juce::Component::SafePointer<GenerateToast> watch(&toast);
    tick(toast, 50); // 1000 ms
    EXPECT_EQ(toast.getRemainingMs(), 5000);
    click(toast);
    EXPECT_TRUE(toast.isDismissed());
    EXPECT_EQ(toast.getRemainingMs(), 400);
    // A second click changes nothing.
    tick(toast, 5);
    const int remaining = toast.getRemainingMs();
    click(toast);
    EXPECT_EQ(toast.getRemainingMs(), remaining);
    tick(toast, 15);
    EXPECT_TRUE(toastsOn(parent).empty()); // gone 400 ms after the click
    testing::pumpPendingMessages();
    EXPECT_EQ(watch.getComponent(), nullptr);
}

TEST_F(Toasts, AClickWhileFadingInJumpsToFullThenFadesOut)
{
    auto& toast = showToast(parent);
    tick(toast, 6); // elapsed 100 ms after this tick's decrease
    EXPECT_FLOAT_EQ(toast.getAlpha(), 0.5f);
    click(toast);
    tick(toast, 1);
    EXPECT_FLOAT_EQ(toast.getAlpha(), 1.0f);
    tick(toast, 10);
    EXPECT_FLOAT_EQ(toast.getAlpha(), 0.5f);
    tick(toast, 9);
    EXPECT_FLOAT_EQ(toast.getAlpha(), 0.05f);
    EXPECT_TRUE(toastsOn(parent).empty());
    testing::pumpPendingMessages();
}

struct KindCase
{
    int kind;
    juce::uint32 accent;
};

TEST_F(Toasts, StripeShowsTheKindsAccent)
{
    const KindCase cases[] = { { 0, 0xffdcc878 }, { 1, 0xffdc5a5a }, { 2, 0xff6ea0dc }, { 5, 0xff6ea0dc } };
    for (const auto& c : cases)
    {
        auto& toast = showToast(parent, c.kind);
        tick(toast, 11); // fully shown
        const auto image = testing::render(toast);
        EXPECT_TRUE(testing::near(image.getPixelAt(3, 36), juce::Colour(c.accent), 2))
            << "kind " << c.kind << ": " << image.getPixelAt(3, 36).toString();
        delete &toast;
    }
}

TEST_F(Toasts, EmptyTextsStillDrawTheCard)
{
    GenerateToast::show(parent, {}, {}, GenerateToast::blue);
    auto* toast = toastsOn(parent).back();
    toast->stopTimer();
    tick(*toast, 11);
    const auto image = testing::render(*toast);
    // The body (0x141418 at 0.96) over its own drop shadow.
    const auto body = image.getPixelAt(170, 36);
    EXPECT_GE(body.getAlpha(), 245) << body.toString();
    EXPECT_TRUE(testing::near(body.withAlpha((juce::uint8) 255), juce::Colour(0xff141418), 3)) << body.toString();
    delete toast;
}

TEST_F(Toasts, TwoToastsOverlapNewestOnTopAndEndOnTheirOwn)
{
    auto& first = showToast(parent);
    tick(first, 50);
    auto& second = showToast(parent, GenerateToast::red);
    EXPECT_EQ(first.getBounds(), second.getBounds());
    EXPECT_EQ(toastsOn(parent), (std::vector<GenerateToast*> { &first, &second }));
    tick(first, 250);
    tick(second, 250);
    EXPECT_EQ(toastsOn(parent), std::vector<GenerateToast*> { &second });
    tick(second, 50);
    EXPECT_TRUE(toastsOn(parent).empty());
    testing::pumpPendingMessages();
}

TEST(ToastLifetime, DiesWithTheEditorThatShowedIt)
{
    VeltraneAudioProcessor processor;
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    auto& content = *editor->getContent();
    GenerateToast::show(content, "Loaded from web", "Plexi Crunch", GenerateToast::amber);
    juce::Component::SafePointer<GenerateToast> showing(toastsOn(content).back());

    // One more that has just ended: it has left the content and waits for the message loop to delete it.
    GenerateToast::show(content, "Load failed", "A preset arrived from the web but failed to apply.",
                        GenerateToast::red);
    auto* ending = toastsOn(content).back();
    ending->stopTimer();
    tick(*ending, 300);
    juce::Component::SafePointer<GenerateToast> waiting(ending);
    ASSERT_NE(waiting.getComponent(), nullptr);

    editor.reset();
    EXPECT_EQ(showing.getComponent(), nullptr);
    EXPECT_EQ(waiting.getComponent(), nullptr);
    testing::pumpPendingMessages(); // the posted deletion finds nothing left to delete
}
} // namespace
} // namespace veltrane
