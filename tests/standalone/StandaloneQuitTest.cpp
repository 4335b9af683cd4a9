// The standalone program as a user runs it: started in a fresh HOME, stopped by a signal, its settings file read
// back afterwards.
#include "StandaloneHarness.h"
#include "X11Windows.h"

#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace veltrane::testing
{
namespace
{
std::string noJackServer() { return uniqueName("veltrane-no-jack"); }

struct QuitCase
{
    const char* label;
    int signalNumber;
    Display display;
    std::vector<std::string> arguments;
};

const QuitCase quitCases[] = {
    { "HeadlessSigterm", SIGTERM, Display::none, {} },
    { "HeadlessSigint", SIGINT, Display::none, {} },
    { "HeadlessWithArguments", SIGTERM, Display::none, { "--quit", "/no/such/tone.json", "-v" } },
    { "WindowSigterm", SIGTERM, Display::inherited, {} },
    { "WindowSigint", SIGINT, Display::inherited, {} },
};

void PrintTo(const QuitCase& row, std::ostream* out) { *out << row.label; }

class StandaloneQuit : public ::testing::TestWithParam<QuitCase>
{
};

TEST_P(StandaloneQuit, SignalSavesStateAndDeviceSetupThenExitsCleanly)
{
    const auto& row = GetParam();
    if (row.display == Display::inherited && testDisplay().empty())
        GTEST_SKIP() << "needs a display; the window rows run through xvfb-run";

    RunFolder folder(row.label);
    auto program = startStandalone(folder, programEnvironment(folder.home(), row.display, noJackServer()),
                                   "standalone", row.arguments);
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << "did not come up:\n" << program->output();
    if (row.display == Display::inherited)
    {
        EXPECT_TRUE(waitForViewableWindow(testDisplay(), "Veltrane", startBound))
            << "no window titled \"Veltrane\" showed:\n" << program->output();
    }

    program->sendSignal(row.signalNumber);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value()) << "still running after the stop request:\n" << program->output();
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();
    EXPECT_EQ(frameworkComplaint(program->output()), "");

    ASSERT_TRUE(folder.settingsFile().existsAsFile())
        << "no settings file at " << folder.settingsFile().getFullPathName();
    const auto settings = openSettings(folder.settingsFile());
    const auto state = decodeFilterState(settings->getValue("filterState"));
    ASSERT_TRUE(state.isValid()) << "no readable \"filterState\"";
    EXPECT_EQ(state.getType().toString(), "VeltraneState");
    VeltraneAudioProcessor reference;
    EXPECT_EQ(state.getNumChildren(), reference.getParameters().size());

    // Written when the holder goes, after audio stopped: proof the orderly shutdown ran to its end.
    EXPECT_TRUE(settings->containsKey("audioSetup"));
    EXPECT_TRUE(settings->containsKey("shouldMuteInput"));
    // Only a window keeps a position, so this tells which of the two start-ups ran.
    EXPECT_EQ(settings->containsKey("windowX"), row.display == Display::inherited);
    EXPECT_EQ(settings->containsKey("windowY"), row.display == Display::inherited);
}

INSTANTIATE_TEST_SUITE_P(Rows, StandaloneQuit, ::testing::ValuesIn(quitCases),
                         [](const auto& row) { return std::string(row.param.label); });

struct StoredValue
{
    const char* id;
    double plain;
};

TEST(StandaloneState, StartRestoresTheSavedStateAndQuitSavesItAgain)
{
    const StoredValue stored[] = { { param::ampModel, 3.0 }, { param::delayTimeMs, 1234.0 }, { param::reverbOn, 1.0 } };
    VeltraneAudioProcessor reference;
    RunFolder folder("state");
    {
        // A state naming only a few parameters: the program's own save afterwards names them all.
        juce::ValueTree partial("VeltraneState");
        for (const auto& value : stored)
        {
            auto* parameter = reference.parameters.getParameter(value.id);
            ASSERT_NE(parameter, nullptr) << value.id;
            ASSERT_NE(parameter->convertFrom0to1(parameter->getDefaultValue()), float(value.plain))
                << value.id << ": pick a value other than the default";
            partial.appendChild(juce::ValueTree("PARAM", { { "id", value.id }, { "value", value.plain } }), nullptr);
        }
        juce::MemoryOutputStream stream;
        partial.writeToStream(stream);
        ASSERT_TRUE(folder.settingsFile().getParentDirectory().createDirectory());
        const auto settings = openSettings(folder.settingsFile());
        settings->setValue("filterState", stream.getMemoryBlock().toBase64Encoding());
        ASSERT_TRUE(settings->save());
    }

    auto program = startStandalone(folder, programEnvironment(folder.home(), Display::none, noJackServer()),
                                   "standalone");
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << program->output();
    program->sendSignal(SIGTERM);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();

    const auto state = decodeFilterState(openSettings(folder.settingsFile())->getValue("filterState"));
    ASSERT_TRUE(state.isValid());
    EXPECT_EQ(state.getNumChildren(), reference.getParameters().size()) << "the state was not saved again";
    for (const auto& value : stored)
    {
        const auto child = state.getChildWithProperty("id", juce::String(value.id));
        ASSERT_TRUE(child.isValid()) << value.id;
        EXPECT_EQ(double(child.getProperty("value")), value.plain) << value.id << " was not restored";
    }
}

struct DamagedSettings
{
    const char* label;
    std::function<void(const juce::File&)> write;
};

juce::String base64Of(const juce::MemoryBlock& block) { return block.toBase64Encoding(); }

void writeFilterState(const juce::File& file, const juce::String& value)
{
    const auto settings = openSettings(file);
    settings->setValue("filterState", value);
    settings->save();
}

const DamagedSettings damagedCases[] = {
    { "NotXml", [](const juce::File& file) { file.replaceWithText("\x01\x02 not a settings file <PROPERTIES"); } },
    { "StateNotBase64", [](const juce::File& file) { writeFilterState(file, "!!! not base64 !!!"); } },
    { "StateCutShort",
      [](const juce::File& file) {
          VeltraneAudioProcessor changed;
          for (auto* parameter : changed.getParameters())
              parameter->setValueNotifyingHost(0.93f);
          juce::MemoryBlock block;
          changed.getStateInformation(block);
          block.setSize(block.getSize() / 2);
          writeFilterState(file, base64Of(block));
      } },
};

void PrintTo(const DamagedSettings& row, std::ostream* out) { *out << row.label; }

class StandaloneDamagedSettings : public ::testing::TestWithParam<DamagedSettings>
{
};

TEST_P(StandaloneDamagedSettings, StartsFreshAndSavesAReadableState)
{
    RunFolder folder(GetParam().label);
    ASSERT_TRUE(folder.settingsFile().getParentDirectory().createDirectory());
    GetParam().write(folder.settingsFile());

    auto program = startStandalone(folder, programEnvironment(folder.home(), Display::none, noJackServer()),
                                   "standalone");
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << program->output();
    program->sendSignal(SIGTERM);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value()) << program->output();
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();

    const auto state = decodeFilterState(openSettings(folder.settingsFile())->getValue("filterState"));
    ASSERT_TRUE(state.isValid());
    VeltraneAudioProcessor fresh;
    ASSERT_EQ(state.getNumChildren(), fresh.getParameters().size());
    for (auto* parameter : fresh.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        const auto child = state.getChildWithProperty("id", ranged->getParameterID());
        ASSERT_TRUE(child.isValid()) << ranged->getParameterID();
        EXPECT_EQ(float(double(child.getProperty("value"))), ranged->convertFrom0to1(ranged->getDefaultValue()))
            << ranged->getParameterID() << " is not at its default";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StandaloneDamagedSettings, ::testing::ValuesIn(damagedCases),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(StandaloneWindow, StopRequestWithAnOpenMenuDismissesItAndQuits)
{
    if (testDisplay().empty())
        GTEST_SKIP() << "needs a display; runs through xvfb-run";

    RunFolder folder("modal");
    auto program = startStandalone(folder, programEnvironment(folder.home(), Display::inherited, noJackServer()),
                                   "standalone");
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << program->output();
    ASSERT_TRUE(waitForViewableWindow(testDisplay(), "Veltrane", startBound)) << program->output();
    // The window's "Options" button sits at the left of its own title bar and opens its menu on mouse-down; the
    // menu is a modal component until it is dismissed.
    constexpr int optionsButtonX = 38, optionsButtonY = 14;
    ASSERT_TRUE(clickOpensWindow(testDisplay(), "Veltrane", optionsButtonX, optionsButtonY, startBound))
        << "the options menu did not open";

    program->sendSignal(SIGTERM);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value()) << "an open menu kept the program from quitting:\n" << program->output();
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();
    EXPECT_EQ(frameworkComplaint(program->output()), "");
    const auto settings = openSettings(folder.settingsFile());
    EXPECT_TRUE(decodeFilterState(settings->getValue("filterState")).isValid());
    EXPECT_TRUE(settings->containsKey("windowX"));
}

TEST(StandaloneInstances, SecondStartRunsBesideTheFirst)
{
    RunFolder folder("two");
    const auto environment = programEnvironment(folder.home(), Display::none, noJackServer());
    auto first = startStandalone(folder, environment, "first");
    ASSERT_TRUE(first->waitUntilHandling(SIGTERM, startBound)) << first->output();
    auto second = startStandalone(folder, environment, "second");
    ASSERT_TRUE(second->waitUntilHandling(SIGTERM, startBound)) << second->output();
    EXPECT_TRUE(first->isRunning()) << "the first instance ended when the second started";

    first->sendSignal(SIGTERM);
    second->sendSignal(SIGTERM);
    for (auto* program : { first.get(), second.get() })
    {
        const auto ended = program->waitForExit(quitBound);
        ASSERT_TRUE(ended.has_value()) << program->output();
        EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();
    }
}
} // namespace
} // namespace veltrane::testing
