// Loads Veltrane.vst3 from the build tree through JUCE's VST3 hosting, as a DAW would meet it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// An unset variable gives an empty path, which is no directory, so the suite stops at its first
// check with a clear message.
juce::String bundlePath()
{
    const char* env = std::getenv("VELTRANE_VST3_BUNDLE");
    return env != nullptr ? juce::File(juce::String(env)).getFullPathName() : juce::String();
}

// Scans the bundle once for the whole suite and keeps the format and description for all tests.
// Each test creates instances of its own, so parameter changes and editors don't carry over.
class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto path = bundlePath();
        ASSERT_TRUE(juce::File(path).isDirectory()) << "bundle not found: " << path;
        juce::OwnedArray<juce::PluginDescription> found;
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile(found, path);
        ASSERT_EQ(found.size(), 1);
        // Copied because the array deletes its descriptions when this function ends.
        if (auto* first = found.getFirst())
            description = *first;
    }
    // The format is released here because a static would otherwise live until after main has
    // returned, when JUCE has already been shut down.
    static void TearDownTestSuite() { format.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> create(double rate = 48000.0, int block = 256)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, rate, block, error);
        // This check isn't fatal and null is still returned, so callers assert on the result
        // before using it.
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Compares the name as the host sees it, cut at 100 characters. The result is null when no
    // parameter matches.
    static juce::AudioProcessorParameter* find(juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName(100) == name)
                return param;
        return nullptr;
    }

    static std::unique_ptr<juce::VST3PluginFormat> format;
    static juce::PluginDescription description;
};
std::unique_ptr<juce::VST3PluginFormat> Vst3Host::format;
juce::PluginDescription Vst3Host::description;

TEST_F(Vst3Host, DescribesItselfAsVeltrane)
{
    // These are literal values, so a new plug-in version needs its number changed here as well.
    EXPECT_EQ(description.name, "Veltrane");
    EXPECT_EQ(description.manufacturerName, "Zorq Labs");
    EXPECT_EQ(description.version, "1.5.3");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
}

TEST_F(Vst3Host, ExposesSeventyThreeParametersAndBypass)
{
    auto p = create();
    ASSERT_NE(p, nullptr);
    const auto& params = p->getParameters();
    ASSERT_EQ(params.size(), 74) << "73 parameters plus the wrapper's bypass";

    // The normalised default is (default - minimum) / range, written out where the result isn't
    // round: a Delay Time of 400 gives (400 - 10) / 1990, about 0.196. Zero steps marks a
    // continuous parameter, whose step count isn't checked.
    struct Row { const char* name; float normalisedDefault; int steps; };
    // A sample across kinds: the host sees normalised defaults; choices and switches are stepped.
    const Row rows[] = {
        { "Amp Model", 0.0f, 6 },          { "Input Source", 1.0f, 3 },  { "Gain", 0.4f, 0 },
        { "Reverb", 0.0f, 2 },             { "Univibe", 0.0f, 2 },       { "Reverb Decay", (2.0f - 0.1f) / 14.9f, 0 },
        { "Reverb PreDelay", 0.25f, 0 },   { "Delay Time", (400.0f - 10.0f) / 1990.0f, 0 },
        { "Delay Feedback", 0.35f / 0.95f, 0 }, { "Tremolo Rate", 4.5f / 19.5f, 0 },
        { "Univibe Rate", 3.9f / 9.9f, 0 }, { "Univibe Mix", 0.5f, 0 },
    };
    for (const auto& row : rows)
    {
        auto* param = find(*p, row.name);
        ASSERT_NE(param, nullptr) << row.name;
        EXPECT_NEAR(param->getDefaultValue(), row.normalisedDefault, 1e-4f) << row.name;
        // A fresh instance must also start at its default, not just report it.
        EXPECT_NEAR(param->getValue(), row.normalisedDefault, 1e-4f) << row.name;
        if (row.steps > 0)
        {
            EXPECT_EQ(param->getNumSteps(), row.steps) << row.name;
        }
    }

    juce::StringArray names;
    // Stops before index 73, which is the wrapper's bypass.
    for (int i = 0; i < 73; ++i)
        names.add(params[i]->getName(100));
    // Fixed positions catch a parameter that was moved or inserted even when the total still fits.
    EXPECT_EQ(names[0], "Amp Model");
    EXPECT_EQ(names[8], "Reverb");
    EXPECT_EQ(names[22], "Univibe");
    EXPECT_EQ(names[23], "Reverb Mix");
    EXPECT_EQ(names[72], "Univibe Mix");
    EXPECT_EQ(names.size(), 73);
    EXPECT_EQ(p->getBypassParameter(), params[73]);
}

TEST_F(Vst3Host, ChoiceTextsReachTheHost)
{
    auto p = create();
    ASSERT_NE(p, nullptr);
    auto* amp = find(*p, "Amp Model");
    ASSERT_NE(amp, nullptr);
    // Six choices spread evenly over 0 to 1 lie 0.2 apart, so 0.4 is the third and 1.0 the last.
    EXPECT_EQ(amp->getText(0.4f, 100), "Marshall Plexi");
    EXPECT_EQ(amp->getText(1.0f, 100), "Indie Warmth");
    auto* input = find(*p, "Input Source");
    ASSERT_NE(input, nullptr);
    // With three choices the steps are 0, 0.5 and 1, so this is the middle one.
    EXPECT_EQ(input->getText(0.5f, 100), "Right");
}

// The largest absolute sample over all channels; a buffer without channels gives 0.
float peak(const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        m = std::max(m, b.getMagnitude(c, 0, b.getNumSamples()));
    return m;
}

TEST_F(Vst3Host, OfflineRenderSendsASineThroughAndRealtimeStartsMuted)
{
    for (bool offline : { true, false })
    {
        auto p = create();
        ASSERT_NE(p, nullptr);
        // The mode is set before prepareToPlay, and each mode gets a new instance, so nothing
        // carries over from the other run.
        p->setNonRealtime(offline);
        p->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        float loudest = 0.0f;
        bool finite = true;
        double phase = 0.0;
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 256; ++i)
            {
                const float s = 0.25f * float(std::sin(phase));
                // The phase runs on from block to block. One cycle of 220 Hz takes about 218
                // samples, so restarting it every 256 would put a jump into the sine.
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                // processBlock writes its output over the input, so the buffer has to be filled
                // again for each block.
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            p->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    finite = finite && std::isfinite(buffer.getSample(c, i));
            // Blocks 0 to 20 are left out of the level: 21 blocks of 256 samples, or 112 ms at
            // 48000, in which the sound can settle. They still count for the check on finite
            // values.
            if (block > 20)
                loudest = std::max(loudest, peak(buffer));
        }
        p->releaseResources();
        EXPECT_TRUE(finite);
        EXPECT_LE(loudest, 1.0f) << "the soft clip bounds the output";
        if (offline)
            EXPECT_GT(loudest, 1e-3f) << "an offline render plays the input live";
        else
            EXPECT_EQ(loudest, 0.0f) << "a new real-time instance keeps its input muted";
    }
}

TEST_F(Vst3Host, StateRestoresIntoASecondInstance)
{
    auto first = create();
    auto second = create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Normalised values. Those that also appear in the table of defaults differ from it, such as
    // Gain at 0.8 against 0.4, so an instance that ignored the state would be noticed.
    const std::pair<const char*, float> changes[] = {
        { "Amp Model", 0.6f }, { "Delay", 1.0f }, { "Delay Time", 1.0f }, { "Gain", 0.8f }, { "Univibe Mix", 0.125f },
    };
    for (const auto& [name, value] : changes)
        find(*first, name)->setValueNotifyingHost(value);

    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    second->setStateInformation(state.getData(), int(state.getSize()));
    // Compares the parameters by position and leaves out the bypass at index 73.
    for (int i = 0; i < 73; ++i)
        EXPECT_NEAR(second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue(), 1e-5f)
            << first->getParameters()[i]->getName(100);
    // The loop would also pass if the change had been lost in both instances; this pins the value
    // that was set.
    EXPECT_NEAR(find(*second, "Delay Time")->getValue(), 1.0f, 1e-5f);
}
TEST_F(Vst3Host, OpensVeltranesOwnEditor)
{
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    // The caller owns the editor it gets back, so it is held in a unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    // The plug-in's view, at its first size: the design size or less, at the editor's fixed aspect (a generic
    // parameter list would be neither).
    const int w = editor->getWidth(), h = editor->getHeight();
    EXPECT_GE(w, 960);
    EXPECT_LE(w, 1520);
    // The aspect is width over height, so the largest width of 1520 goes with a height of 800. The
    // tolerance allows for sizes rounded to whole pixels.
    EXPECT_NEAR((double) w / h, 1.9, 0.01) << w << " x " << h;
    // The processor has to drop its pointer to the editor before the editor is destroyed; JUCE
    // asserts on this in the editor's destructor.
    instance->editorBeingDeleted(editor.get());
    editor.reset();
}
} // namespace

// The environment is prepared first, before JUCE starts and before the plug-in is loaded, so that
// folders looked up later already lie in the temporary home.
int main(int argc, char** argv)
{
    // The plug-in must never see the user's own files.
    char home[] = "/tmp/veltrane-vst3-home-XXXXXX";
    // mkdtemp creates the folder and replaces the X characters in place, so home holds the real
    // path from here on.
    if (mkdtemp(home) != nullptr)
        setenv("HOME", home, 1);
    // Has to agree with the .config folder used for the profiles below.
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);

    // A real (small) amp model as the first built-in one, so the render goes through the neural model too.
    const auto profiles = std::filesystem::path(home) / ".config" / "Veltrane" / "Profiles";
    std::filesystem::create_directories(profiles);
    // Without an error code argument this throws when the model is missing, so the run ends here
    // instead of testing without it.
    std::filesystem::copy_file(std::filesystem::path(VELTRANE_SHARED_DIR) / "nam-models" / "wavenet.nam",
                               profiles / "01-fender-twin-clean-bright.nam");
    setenv("VELTRANE_HEADLESS", "1", 1);

    // Must live until the tests are done, since the plug-in and its editor need JUCE's message
    // manager.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    // Kept in a variable so that the temporary home can be removed before the result is returned.
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    // This overload reports errors instead of throwing, so a failed clean-up doesn't change the
    // test result.
    std::filesystem::remove_all(home, ignored);
    return result;
}
