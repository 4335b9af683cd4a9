// The editor window: its first size from the main display, the size limits at the fixed aspect, and the content's
// uniform scale from the width.
#include "EditorTestSupport.h"

#include "editor/ContentLayout.h"
#include "editor/EditorSizing.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace veltrane
{
namespace
{
// One display area and the window size expected from it; an empty userArea stands for having no
// main display.
struct InitialSizeCase
{
    std::optional<juce::Rectangle<int>> userArea;
    int width, height;
};

TEST(EditorSizing, InitialSizeFollowsTheMainDisplay)
{
    // The height-bound rows fit 40 pixels being kept free vertically: 680 - 40 = 640, 640 / 800 =
    // 0.8, and 0.8 x 1520 = 1216. The width is used in full: 1300 / 1520 x 800 = 684.2, giving
    // 684. The minimum wins even when it is wider than the display, as with 960 on a display of
    // 800.
    const InitialSizeCase cases[] = {
        { juce::Rectangle<int>(0, 0, 1920, 1040), 1520, 800 }, // room to spare: never above the design size
        { juce::Rectangle<int>(0, 0, 1280, 680), 1216, 640 },  // height-bound: scale 0.8
        { juce::Rectangle<int>(0, 0, 800, 560), 960, 505 },    // too small: the minimum
        { juce::Rectangle<int>(0, 0, 1300, 2000), 1300, 684 }, // width-bound
        // Height-bound at scale 0.99375: 1510.5 rounds away from zero (half-to-even would give 1510).
        { juce::Rectangle<int>(100, 50, 1600, 835), 1511, 795 },
        { std::nullopt, 1520, 800 }, // no main display
    };
    for (const auto& c : cases)
    {
        const auto size = editorsize::initialSize(c.userArea);
        EXPECT_EQ(size, juce::Point<int>(c.width, c.height))
            << (c.userArea ? c.userArea->toString() : juce::String("no display"));
    }
}

// The processor is declared first so that it outlives the editor built on it.
class EditorWindow : public ::testing::Test
{
protected:
    VeltraneAudioProcessor processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor { std::make_unique<VeltraneAudioProcessorEditor>(processor) };
};

TEST_F(EditorWindow, StartsAtTheDesignSizeWithoutADisplay)
{
    EXPECT_EQ(editor->getWidth(), 1520);
    EXPECT_EQ(editor->getHeight(), 800);
    EXPECT_TRUE(editor->isResizable());
}

TEST_F(EditorWindow, ResizingKeepsTheAspectBetweenTheLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // The ratio is that of the design size, 1520 / 800.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.9);
    // In order: too wide for its height, above the maximum, below the minimum, and too tall for
    // its width.
    const juce::Rectangle<int> requests[] = { { 0, 0, 1700, 700 }, { 0, 0, 3000, 1500 }, { 0, 0, 500, 300 },
                                              { 0, 0, 1200, 900 } };
    for (const auto& request : requests)
    {
        editor->setBoundsConstrained(request);
        const int w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE(w, 960) << request.toString();
        EXPECT_LE(w, 2000) << request.toString();
        EXPECT_GE(h, 505) << request.toString();
        EXPECT_LE(h, 1053) << request.toString();
        // The tolerance allows for whole pixels: one pixel of height shifts the ratio by about 1.9
        // / h. At 960 x 505 the ratio is 1.90099, off by 0.00099 where 0.0038 is allowed.
        EXPECT_NEAR((double) w / h, 1.9, 1.9 / h) << request.toString() << " gave " << w << " x " << h;
    }
}

TEST_F(EditorWindow, ContentStaysAtTheDesignSizeAndScalesWithTheWidth)
{
    auto& content = *editor->getContent();
    // The sizes shrink, grow and then return to the design size, so a scale that accumulated over
    // resizes instead of being set afresh would show.
    for (auto [w, h] : { std::pair { 960, 505 }, { 1216, 640 }, { 2000, 1053 }, { 1520, 800 } })
    {
        editor->setSize(w, h);
        // The content's own bounds must not follow the window; only its transform does, so child
        // layout stays in design coordinates.
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 1520, 800));
        // At a width of 1216 the scale is 0.8, which makes the 72 pixel header 57.6 high. The
        // height plays no part, since it is rounded: 505 / 800 is slightly less than 960 / 1520.
        const float s = (float) w / 1520.0f;
        const auto t = content.getTransform();
        EXPECT_FLOAT_EQ(t.mat00, s);
        EXPECT_FLOAT_EQ(t.mat11, s);
        // Zero off-diagonal terms mean no rotation or shear.
        EXPECT_FLOAT_EQ(t.mat01, 0.0f);
        EXPECT_FLOAT_EQ(t.mat10, 0.0f);

        // The header, laid out once at the design size, lands scaled in the window.
        const auto header = editor->getLocalArea(&content.header, content.header.getLocalBounds().toFloat());
        EXPECT_NEAR(header.getWidth(), (float) w, 0.01f);
        EXPECT_NEAR(header.getHeight(), 72.0f * s, 0.01f);
    }
}

TEST(ContentLayoutTable, RectanglesAtTheDesignSize)
{
    // The top row adds up across the width: the hero ends at 258 + 1004 = 1262, the meter card
    // starts 10 later and ends at 1502, 18 short of the edge. The tone summary and the link banner
    // share one rectangle, so showing both at once would make them overlap.
    const auto l = ContentLayout::forSize(1520, 800);
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> rows[] = {
        { l.header, { 0, 0, 1520, 72 } },
        { l.ampInfoCard, { 18, 78, 230, 280 } },
        { l.outputMeterCard, { 1272, 78, 230, 280 } },
        { l.ampHero, { 258, 78, 1004, 280 } },
        { l.pedalRack, { 18, 372, 1484, 210 } },
        { l.scrollHint, { 18, 594, 1484, 24 } },
        { l.toneSummary, { 18, 630, 1484, 110 } },
        { l.linkBanner, { 18, 630, 1484, 110 } },
        { l.liveStats, { 18, 750, 1484, 42 } },
        { l.overlay, { 0, 0, 1520, 800 } },
    };
    for (const auto& [got, expected] : rows)
        EXPECT_EQ(got, expected);
}

#ifdef VELTRANE_EDITOR_RENDER
// The editor in a real window on a private Xvfb screen of each example size, through the picture renderer.
TEST(EditorRealWindow, FirstSizeOnXvfbScreens)
{
    // createTempFile() only picks an unused name; the folder has to be created before the renderer
    // can write into it.
    const juce::File folder = juce::File::createTempFile("editor-window");
    folder.createDirectory();
    const std::tuple<int, int, juce::String> rows[] = { { 1920, 1040, "1520 x 800" },
                                                       { 1280, 680, "1216 x 640" },
                                                       { 800, 560, "960 x 505" } };
    for (const auto& [w, h, expected] : rows)
    {
        const auto png = folder.getChildFile("window.png");
        juce::ChildProcess render;
        ASSERT_TRUE(render.start(juce::StringArray { VELTRANE_EDITOR_RENDER, "window", juce::String(w),
                                                     juce::String(h), png.getFullPathName() }));
        // Reading until the output ends comes before asking for the exit code, which is meaningful
        // only once the process has finished.
        const auto output = render.readAllProcessOutput();
        if (output.contains("Xvfb did not start"))
            GTEST_SKIP() << "no Xvfb on this machine";
        EXPECT_EQ(render.getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("editor " + expected)) << output;

        // The window really drew: the screen shows the editor's background, not the server's black.
        const auto shot = juce::ImageFileFormat::loadFrom(png);
        // Without a readable picture the pixel check below would say nothing about the window, so
        // the test stops here.
        ASSERT_TRUE(shot.isValid());
        EXPECT_NE(shot.getPixelAt(200, 200).getBrightness(), 0.0f);
    }
    folder.deleteRecursively();
}
#endif
} // namespace
} // namespace veltrane
