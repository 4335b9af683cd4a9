// The tone engine end to end: gain staging, the signal path at neutral settings, model files, rebuilds and the
// effect chain's block handling.

#include "ToneTestSupport.h"

#include "effects/ModuleCatalogue.h"
#include "engine/BuiltInModels.h"
#include "engine/GainStaging.h"
#include "engine/ToneEngine.h"
#include "engine/ToneStage.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace veltrane
{
namespace
{
using namespace tonetest;

// These tests hear the per-model makeup table, so no override may reach this process.
class NoMakeupOverride : public ::testing::Environment
{
public:
    void SetUp() override { unsetenv("VELTRANE_MAKEUP_DB"); }
};
const auto* const noMakeupOverride = ::testing::AddGlobalTestEnvironment(new NoMakeupOverride);

struct Stereo
{
    std::vector<float> left, right;
};

AmpSettings neutralAmp(std::uint8_t model = 1) // model 1 has no makeup gain
{
    AmpSettings amp;
    amp.ampModel = model;
    return amp;
}

// Feeds the signal through in blocks, handing over the settings before every block as the processor does.
// settingsAt may change the settings before a block starts.
template <typename SettingsAt>
Stereo run(ToneEngine& engine, Stereo signal, int block, SettingsAt settingsAt)
{
    const auto total = signal.left.size();
    for (std::size_t start = 0; start < total; start += static_cast<std::size_t>(block))
    {
        AmpSettings amp = neutralAmp();
        EffectSettings fx;
        settingsAt(start, amp, fx);
        engine.setAmpSettings(amp);
        engine.setEffectSettings(fx);
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), total - start));
        engine.process(signal.left.data() + start, signal.right.data() + start, n);
    }
    return signal;
}

Stereo run(ToneEngine& engine, Stereo signal, int block, const AmpSettings& amp, const EffectSettings& fx = {})
{
    return run(engine, std::move(signal), block, [&](std::size_t, AmpSettings& a, EffectSettings& f) {
        a = amp;
        f = fx;
    });
}

Stereo both(const std::vector<float>& mono) { return {mono, mono}; }

bool hasModule(const char* id) { return fx::findModuleFactory(id) != nullptr; }

class ToneEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { removeBuiltInModels(); }
    void TearDown() override { removeBuiltInModels(); }
};

TEST_F(ToneEngineTest, NeutralSettingsLeaveOnlyTheHighPass)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 256);
    const auto input = readReference("input-2s.f64"); // sweep, noise, sine and plucks at 0.5
    const auto out = run(*engine, both(input), 256, neutralAmp());

    auto expected = input;
    Biquad highPass;
    highPass.setCoefficients(rumbleHighPassCoefficients(testRate));
    highPass.process(expected.data(), static_cast<int>(expected.size()));

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR(out.left[i], expected[i], 1e-6f) << "sample " << i;
        ASSERT_EQ(out.right[i], out.left[i]) << "sample " << i;
    }
}

struct StagingCase
{
    const char* what;
    float gain, master;
    std::uint8_t ampModel;
    double expectedDb;
};

std::ostream& operator<<(std::ostream& os, const StagingCase& c) { return os << c.what; }

class ToneEngineGainStaging : public ToneEngineTest, public ::testing::WithParamInterface<StagingCase>
{
};

TEST_P(ToneEngineGainStaging, LevelOfA1kHzTone)
{
    const auto& c = GetParam();
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 512);
    AmpSettings amp = neutralAmp(c.ampModel);
    amp.gain = c.gain;
    amp.master = c.master;

    constexpr float amplitude = 0.0005f; // quiet enough that +60 dB still stays below the soft clip's knee
    const auto out = run(*engine, both(sine(1000.0, amplitude, 24000)), 512, amp);
    EXPECT_NEAR(toDb(amplitudeAt(out.left, 1000.0, 4800) / amplitude), c.expectedDb, 0.02);
    EXPECT_NEAR(toDb(amplitudeAt(out.right, 1000.0, 4800) / amplitude), c.expectedDb, 0.02);
}

// With no model files every slot is empty, so what is heard is the gain staging alone.
INSTANTIATE_TEST_SUITE_P(
    Controls, ToneEngineGainStaging,
    ::testing::Values(StagingCase {"neutral", 0.5f, 0.5f, 1, 0.0}, StagingCase {"gain full", 1.0f, 0.5f, 1, 20.0},
                      StagingCase {"gain off", 0.0f, 0.5f, 1, -20.0},
                      StagingCase {"master full", 0.5f, 1.0f, 1, 40.0},
                      StagingCase {"master off", 0.5f, 0.0f, 1, -40.0},
                      StagingCase {"gain and master full", 1.0f, 1.0f, 1, 60.0},
                      StagingCase {"model 0 makeup", 0.5f, 0.5f, 0, 27.0},
                      StagingCase {"model 2 makeup", 0.5f, 0.5f, 2, 11.0},
                      StagingCase {"model 3 makeup", 0.5f, 0.5f, 3, 0.0},
                      StagingCase {"model 4 makeup", 0.5f, 0.5f, 4, 1.0},
                      StagingCase {"model 5 makeup", 0.5f, 0.5f, 5, 17.0},
                      StagingCase {"model above the table", 0.5f, 0.5f, 6, 0.0},
                      StagingCase {"all three", 0.75f, 0.25f, 2, 10.0 - 20.0 + 11.0}));

TEST_F(ToneEngineTest, SoftClipHoldsTheOutputBelowFullScale)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 512);
    AmpSettings amp = neutralAmp();
    amp.gain = 1.0f;
    amp.master = 1.0f;
    const auto out = run(*engine, both(sine(220.0, 0.9f, 9600)), 512, amp);
    const float peak = *std::max_element(out.left.begin(), out.left.end(),
                                         [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(std::abs(peak), 1.0f);
    EXPECT_GT(std::abs(peak), 0.99f);
}

TEST_F(ToneEngineTest, EmptyBlockChangesNothing)
{
    auto engine = ToneEngine::create(), reference = ToneEngine::create();
    engine->prepare(testRate, 128);
    reference->prepare(testRate, 128);
    const auto input = sine(300.0, 0.4f, 1024);
    std::vector<float> untouchedL(16, 0.7f), untouchedR(16, -0.7f);

    const auto out = run(*engine, both(input), 128, [&](std::size_t start, AmpSettings&, EffectSettings&) {
        if (start == 512)
        {
            engine->process(untouchedL.data(), untouchedR.data(), 0);
            engine->process(untouchedL.data(), untouchedR.data(), -1);
        }
    });
    EXPECT_EQ(untouchedL, std::vector<float>(16, 0.7f));
    EXPECT_EQ(untouchedR, std::vector<float>(16, -0.7f));
    EXPECT_EQ(out.left, run(*reference, both(input), 128, neutralAmp()).left);
}

TEST_F(ToneEngineTest, BlockLongerThanPreparedIsProcessedWhole)
{
    auto longBlocks = ToneEngine::create(), shortBlocks = ToneEngine::create();
    longBlocks->prepare(testRate, 64);
    shortBlocks->prepare(testRate, 64);
    AmpSettings amp = neutralAmp();
    amp.bass = 0.8f;
    amp.presence = 0.3f;
    const auto input = readReference("input-2s.f64");
    const std::vector<float> head(input.begin(), input.begin() + 4096);
    EXPECT_EQ(run(*longBlocks, both(head), 1024, amp).left, run(*shortBlocks, both(head), 64, amp).left);
}

TEST_F(ToneEngineTest, EngineMixCoversOnlyThePreparedBlockSize)
{
    if (!hasModule("flanger"))
        GTEST_SKIP() << "no flanger module in this build";

    // Flanger at mix 0: the engine's blend keeps the first 64 samples dry; past them the module's output stays.
    auto withFlanger = ToneEngine::create(), without = ToneEngine::create();
    withFlanger->prepare(testRate, 64);
    without->prepare(testRate, 64);
    EffectSettings fx;
    fx.flanger.on = true;
    fx.flanger.mix = 0.0f;
    const auto input = sine(500.0, 0.5f, 256);
    const auto wet = run(*withFlanger, both(input), 256, neutralAmp(), fx);
    const auto dry = run(*without, both(input), 256, neutralAmp());

    EXPECT_TRUE(std::equal(dry.left.begin(), dry.left.begin() + 64, wet.left.begin()));
    EXPECT_TRUE(std::equal(dry.right.begin(), dry.right.begin() + 64, wet.right.begin()));
    EXPECT_FALSE(std::equal(dry.left.begin() + 64, dry.left.end(), wet.left.begin() + 64));
}

TEST_F(ToneEngineTest, AmpModelChangeSilencesPedalTailsOtherControlsDoNot)
{
    const char* tailModule = hasModule("didest") ? "didest" : hasModule("chorus") ? "chorus" : nullptr;
    if (tailModule == nullptr)
        GTEST_SKIP() << "no delay-line module in this build";

    EffectSettings fx;
    fx.delay.on = std::strcmp(tailModule, "didest") == 0;
    fx.delay.mix = 1.0f;
    fx.delay.timeMs = 100.0f;
    fx.delay.feedback = 0.6f;
    fx.chorus.on = !fx.delay.on;
    fx.chorus.mix = 1.0f;

    // A click, then silence; at 4800 samples either the amp model or the bass changes.
    std::vector<float> click(48000, 0.0f);
    click[10] = 0.5f;
    auto tailAfter = [&](auto change) {
        auto engine = ToneEngine::create();
        engine->prepare(testRate, 480);
        const auto out = run(*engine, both(click), 480, [&](std::size_t start, AmpSettings& amp, EffectSettings& f) {
            f = fx;
            if (start >= 4800)
                change(amp);
        });
        double energy = 0.0;
        for (std::size_t i = 4800; i < out.left.size(); ++i)
            energy += out.left[i] * out.left[i] + out.right[i] * out.right[i];
        return energy;
    };

    EXPECT_EQ(tailAfter([](AmpSettings& amp) { amp.ampModel = 3; }), 0.0) << tailModule;
    EXPECT_GT(tailAfter([](AmpSettings& amp) { amp.bass = 0.6f; }), 1e-6) << tailModule;
}

TEST_F(ToneEngineTest, PedalSettingsReachTheModulesEveryBlockAndAfterARebuild)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 128);
    EffectSettings fx;
    fx.delay.timeMs = 2000.0f;
    fx.compressor.threshold = 0.25f;
    fx.reverb.damping = 1.0f;

    auto expectBound = [&](const char* when) {
        int bound = 0;
        for (int slot = 0; slot < moduleSlotCount; ++slot)
        {
            const auto values = boundVariableValues(slot, fx);
            for (int i = 0; i < maxBoundVariablesPerSlot; ++i)
                if (const float* variable = engine->getModules().boundVariable(slot, i))
                {
                    ++bound;
                    EXPECT_EQ(*variable, values[static_cast<std::size_t>(i)]) << when << ", slot " << slot << " "
                                                                              << moduleSlotBindings()[slot].variableIds[i];
                }
        }
        return bound;
    };

    engine->setAmpSettings(neutralAmp(0));
    engine->setEffectSettings(fx);
    const int bound = expectBound("after the settings");
    if (bound == 0)
        GTEST_SKIP() << "no effect module in this build";

    // A rebuild makes new instances; they hear the last settings before the next block's hand-over.
    engine->setAmpSettings(neutralAmp(3));
    EXPECT_EQ(expectBound("after a rebuild"), bound);
}

std::string failureLines(const std::string& path)
{
    return "[NAM] load failed L: " + path + " \u2014 file does not exist: " + path + "\n" +
           "[NAM] load failed R: " + path + " \u2014 file does not exist: " + path + "\n";
}

std::string pathOf(int model) { return builtInModelPath(model).getFullPathName().toStdString(); }

TEST_F(ToneEngineTest, MissingModelsAreReportedOnEveryRebuild)
{
    auto engine = ToneEngine::create();

    ::testing::internal::CaptureStderr();
    engine->prepare(testRate, 256); // a new engine builds for model 0
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), failureLines(pathOf(0)));

    std::vector<float> left(256, 0.1f), right(256, 0.1f);
    ::testing::internal::CaptureStderr();
    engine->setAmpSettings(neutralAmp(2));
    engine->setEffectSettings({});
    engine->process(left.data(), right.data(), 256);
    engine->setAmpSettings(neutralAmp(2)); // the same model again: no rebuild
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), failureLines(pathOf(2)));

    ::testing::internal::CaptureStderr();
    engine->prepare(44100.0, 512); // a later prepare rebuilds for the model last built
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), failureLines(pathOf(2)));
    EXPECT_EQ(engine->getBuiltAmpModel(), 2);
    EXPECT_FALSE(engine->getLeftModel().hasModel());
    EXPECT_FALSE(engine->getRightModel().hasModel());
}

TEST(BuiltInModelPath, LiesInTheApplicationDataFolder)
{
    const std::string profiles = testing::temporaryHome() + "/.config/Veltrane/Profiles";
    const char* names[] = {"01-fender-twin-clean-bright.nam", "02-vox-ac15-topboost.nam",
                           "03-marshall-plexi-edge-crunch.nam", "04-peavey-5150-hi-gain.nam",
                           "05-sovtek-fuzz-stack.nam", "06-magnatone-clean.nam"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pathOf(i), profiles + "/" + names[i]);
    EXPECT_EQ(pathOf(6), profiles);
    EXPECT_FALSE(builtInModelPath(0).getParentDirectory().exists()) << "composing a path must not create folders";
}

TEST_F(ToneEngineTest, RealModelRunsInBothChannels)
{
    installBuiltInModel(1, "wavenet.nam");
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 64);
    const auto out = run(*engine, both(readReference("input-2s.f64")), 64, neutralAmp(1));
    ASSERT_TRUE(engine->getLeftModel().hasModel());
    EXPECT_EQ(engine->getLeftModel().getPath(), pathOf(1));

    // The model's own output (64-frame blocks after a 48 kHz reset), then the high-pass and the soft clip.
    auto expected = readReference("wavenet.out.f64");
    Biquad highPass;
    highPass.setCoefficients(rumbleHighPassCoefficients(testRate));
    highPass.process(expected.data(), static_cast<int>(expected.size()));
    for (auto& x : expected)
        x = softClip(x);

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_NEAR(out.left[i], expected[i], 1e-6f) << "sample " << i;
        ASSERT_NEAR(out.right[i], expected[i], 1e-6f) << "sample " << i;
    }
}

TEST_F(ToneEngineTest, MissingFileKeepsThePreviousModelInvalidFileDropsIt)
{
    installBuiltInModel(1, "wavenet.nam");
    {
        std::ofstream(pathOf(3)) << "not a model";
    }
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 128);
    std::vector<float> left(128, 0.1f), right(128, 0.1f);
    auto switchTo = [&](std::uint8_t model) {
        engine->setAmpSettings(neutralAmp(model));
        engine->setEffectSettings({});
        engine->process(left.data(), right.data(), 128);
    };

    switchTo(1);
    ::testing::internal::CaptureStderr();
    switchTo(2); // no file for model 2
    const auto lines = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, failureLines(pathOf(2)));
    EXPECT_TRUE(engine->getLeftModel().hasModel());
    EXPECT_TRUE(engine->getRightModel().hasModel());
    EXPECT_EQ(engine->getRightModel().getPath(), pathOf(1));

    ::testing::internal::CaptureStderr();
    switchTo(3); // a file that is no model
    const auto failed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(failed.find("[NAM] load failed L: " + pathOf(3) + " \u2014 "), std::string::npos) << failed;
    EXPECT_NE(failed.find("[NAM] load failed R: " + pathOf(3) + " \u2014 "), std::string::npos) << failed;
    EXPECT_FALSE(engine->getLeftModel().hasModel());
    EXPECT_FALSE(engine->getRightModel().hasModel());
}

// The engine's own rotary, spring reverb and univibe are left out: a switch has never returned them to the state
// of a new engine.
EffectSettings everyModulePedalOn()
{
    EffectSettings fx;
    for (bool* on : {&fx.compressor.on, &fx.overdrive.on, &fx.fuzzFace.on, &fx.ds1.on, &fx.chorus.on, &fx.delay.on,
                     &fx.phaser.on, &fx.tremolo.on, &fx.reverb.on, &fx.envelopeFilter.on, &fx.flanger.on})
        *on = true;
    fx.delay.timeMs = 40.0f;
    fx.delay.feedback = 0.8f;
    return fx;
}

// A switch keeps the modules' and the models' memory, yet must sound exactly like an engine that never played:
// whatever the pedals and the models held before (channels alike or apart), and for the model kinds whose reset
// differs.
class AmpModelSwitch : public ToneEngineTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(AmpModelSwitch, SoundsLikeAnEngineThatNeverPlayed)
{
    installBuiltInModel(1, "wavenet.nam");
    installBuiltInModel(2, GetParam());
    const auto fx = everyModulePedalOn();
    const auto input = readReference("input-2s.f64");
    const std::vector<float> head(input.begin(), input.begin() + 24000);

    auto played = ToneEngine::create();
    played->prepare(testRate, 128);
    Stereo apart {head, std::vector<float>(head.rbegin(), head.rend())};
    run(*played, apart, 128, neutralAmp(1), fx);
    run(*played, both(head), 128, neutralAmp(1), fx);

    auto unplayed = ToneEngine::create();
    unplayed->prepare(testRate, 128);

    AmpSettings amp = neutralAmp(2);
    amp.gain = 0.8f;
    const auto expected = run(*unplayed, both(head), 128, amp, fx);
    const auto got = run(*played, both(head), 128, amp, fx);
    ASSERT_TRUE(played->getLeftModel().hasModel());
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.right, expected.right);
}

INSTANTIATE_TEST_SUITE_P(Models, AmpModelSwitch, ::testing::Values("wavenet_a1_standard.nam", "lstm.nam"),
                         [](const auto& p) { return p.param[0] == 'l' ? std::string("lstm") : "wavenet"; });

// One model run serving both channels must sound exactly like two: across block sizes, an amp-model change and a
// change to a model whose file is missing (both slots keep what they ran).
class SharedModelRun : public ToneEngineTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(SharedModelRun, IsBitIdenticalToRunningBothSlots)
{
    installBuiltInModel(1, GetParam());
    installBuiltInModel(2, "wavenet.nam");
    auto shared = ToneEngine::create(), separate = ToneEngine::create();
    separate->setSharedChannelRunEnabled(false);
    shared->prepare(testRate, 128);
    separate->prepare(testRate, 128);

    const auto input = readReference("input-2s.f64");
    const int pattern[] = {1, 7, 64, 33, 128, 5};
    std::size_t start = 0;
    for (int i = 0; start < input.size(); ++i)
    {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(pattern[i % 6]), input.size() - start);
        AmpSettings amp = neutralAmp(start < 30000 ? 1 : start < 60000 ? 2 : 4);
        amp.gain = 0.7f;
        std::vector<float> a(input.begin() + static_cast<long>(start), input.begin() + static_cast<long>(start + n));
        Stereo one {a, a}, two {a, a};
        for (auto* engine : {shared.get(), separate.get()})
        {
            engine->setAmpSettings(amp);
            engine->setEffectSettings({});
        }
        shared->process(one.left.data(), one.right.data(), static_cast<int>(n));
        separate->process(two.left.data(), two.right.data(), static_cast<int>(n));
        ASSERT_EQ(std::memcmp(one.left.data(), two.left.data(), n * sizeof(float)), 0) << "block at " << start;
        ASSERT_EQ(std::memcmp(one.right.data(), two.right.data(), n * sizeof(float)), 0) << "block at " << start;
        start += n;
    }
    EXPECT_TRUE(shared->getRightModel().hasModel());
}

INSTANTIATE_TEST_SUITE_P(Models, SharedModelRun,
                         ::testing::Values("wavenet.nam", "lstm.nam", "wavenet_a1_standard.nam",
                                           "trainer-identity/linear_10.nam"));

TEST_F(ToneEngineTest, DifferentChannelsEachRunTheirOwnModel)
{
    installBuiltInModel(1, "wavenet.nam");
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 256);
    const auto input = readReference("input-2s.f64");
    std::vector<float> quieter(input.begin(), input.begin() + 9600);
    for (auto& x : quieter)
        x *= 0.5f;

    // Equal channels first (one run serves both), then different ones.
    const auto out = run(*engine, Stereo {{input.begin(), input.begin() + 19200},
                                          [&] {
                                              std::vector<float> r(input.begin(), input.begin() + 9600);
                                              r.insert(r.end(), quieter.begin(), quieter.end());
                                              return r;
                                          }()},
                         256, neutralAmp(1));
    EXPECT_TRUE(std::equal(out.left.begin(), out.left.begin() + 9472, out.right.begin()));
    EXPECT_FALSE(std::equal(out.left.begin() + 9728, out.left.end(), out.right.begin() + 9728));
    for (float x : out.right)
        ASSERT_TRUE(std::isfinite(x));
}

// The pedals before the chorus share one run per pair only while the channels agree; a right channel that falls
// silent must fall silent at the output too, not carry the left one's sound.
TEST_F(ToneEngineTest, DifferentChannelsEachRunTheirOwnPedals)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 256);
    EffectSettings fx;
    fx.compressor.on = fx.envelopeFilter.on = fx.overdrive.on = fx.fuzzFace.on = fx.ds1.on = true;
    const auto tone = sine(196.0, 0.3f, 28800);
    Stereo in {tone, tone};
    std::fill(in.right.begin() + 9600, in.right.end(), 0.0f);
    const auto out = run(*engine, in, 256, neutralAmp(), fx);

    EXPECT_TRUE(std::equal(out.left.begin(), out.left.begin() + 9472, out.right.begin()));
    double leftEnergy = 0.0, rightEnergy = 0.0;
    for (std::size_t i = 19200; i < out.left.size(); ++i) // the right pedals' tails have died away
    {
        leftEnergy += double(out.left[i]) * out.left[i];
        rightEnergy += double(out.right[i]) * out.right[i];
    }
    EXPECT_GT(leftEnergy, 1.0);
    EXPECT_LT(rightEnergy, leftEnergy * 1e-4) << "the right channel still plays the left one's pedals";
}
} // namespace
} // namespace veltrane
