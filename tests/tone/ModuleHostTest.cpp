// Hosting effect modules: creation order, binding of the driven variables, the settings mapping and release.
// Stand-in modules record what the host does to them, so these tests hold whichever real modules exist.

#include "engine/ModuleHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace veltrane
{
namespace
{
struct StandIn : fx::EffectModuleDescriptor
{
    static constexpr int variableCount = maxBoundVariablesPerSlot + 1; // the bound ones plus one the engine ignores
    std::array<float, variableCount> variables {};
    std::array<std::string, variableCount> ids;
    int registeredCount = 0;
    int rateHz = 0;
    std::vector<std::string> calls;
};

std::atomic<int> liveStandIns {0};
// Slows registration down so that two threads registering at once interleave.
std::atomic<bool> slowRegistration {false};

std::vector<std::string>& deletedLog()
{
    static std::vector<std::string> log;
    return log;
}

StandIn& standIn(fx::EffectModuleDescriptor* module) { return fx::moduleState<StandIn>(module); }

std::int32_t registerStandInVariables(const fx::ModuleRegistrar& registrar)
{
    auto& m = standIn(registrar.module);
    m.calls.push_back("register");
    const ModuleSlotBinding* binding = nullptr;
    for (const auto& b : moduleSlotBindings())
        if (std::strcmp(b.moduleId, m.id) == 0)
            binding = &b;

    int n = 0;
    for (const char* id : binding->variableIds)
        if (id != nullptr)
            m.ids[static_cast<std::size_t>(n++)] = id;
    m.ids[static_cast<std::size_t>(n++)] = std::string(m.id) + ".unbound";
    m.registeredCount = n;

    for (int i = 0; i < n; ++i)
    {
        if (slowRegistration)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        auto& variable = m.variables[static_cast<std::size_t>(i)];
        const float defaultValue = 100.0f + static_cast<float>(i);
        float* storage = registrar.registerVariable(m.ids[static_cast<std::size_t>(i)].c_str(), "", "S", "",
                                                    &variable, defaultValue, 0.0f, 1000.0f, 0.0f, nullptr);
        EXPECT_EQ(storage, &variable);
    }
    return 0;
}

void recordMono(std::int32_t count, const float* in, float* out, fx::EffectModuleDescriptor* module)
{
    standIn(module).calls.push_back("mono");
    for (int i = 0; i < count; ++i)
        out[i] = in[i] * 2.0f;
}

void recordStereo(std::int32_t count, const float* inL, const float* inR, float* outL, float* outR,
                  fx::EffectModuleDescriptor* module)
{
    standIn(module).calls.push_back("stereo");
    for (int i = 0; i < count; ++i)
    {
        outL[i] = inL[i] * 2.0f;
        outR[i] = inR[i] * 3.0f;
    }
}

fx::EffectModuleDescriptor* makeStandIn(const char* id, bool stereo, bool complete)
{
    auto* m = new StandIn;
    ++liveStandIns;
    m->id = id;
    if (stereo)
        m->processStereo = recordStereo;
    else
        m->processMono = recordMono;
    m->deleteInstance = [](fx::EffectModuleDescriptor* module) {
        deletedLog().push_back(module->id);
        --liveStandIns;
        delete &standIn(module);
    };
    if (!complete)
        return m;

    m->setSampleRate = [](std::int32_t rate, fx::EffectModuleDescriptor* module) {
        standIn(module).rateHz = rate;
        standIn(module).calls.push_back("rate");
    };
    m->registerVariables = registerStandInVariables;
    m->activate = [](bool start, fx::EffectModuleDescriptor* module) -> std::int32_t {
        standIn(module).calls.push_back(start ? "activate" : "deactivate");
        return 0;
    };
    m->clearState = [](fx::EffectModuleDescriptor* module) { standIn(module).calls.push_back("clear"); };
    return m;
}

template <bool stereo>
fx::EffectModuleDescriptor* factoryFor(const char* id)
{
    return makeStandIn(id, stereo, true);
}

// Every module id gets a stand-in of the right kind; "flanger" has no factory at all, "chorus" a factory that
// returns nothing and "tremolo" a bare record with only its process and delete functions.
fx::ModuleFactory standInLookup(const char* id)
{
    const std::string name = id;
    if (name == "flanger")
        return nullptr;
    if (name == "chorus")
        return [] { return static_cast<fx::EffectModuleDescriptor*>(nullptr); };
    if (name == "tremolo")
        return [] { return makeStandIn("tremolo", false, false); };
    if (name == "didest")
        return [] { return factoryFor<true>("didest"); };
    if (name == "phaser")
        return [] { return factoryFor<true>("phaser"); };
    if (name == "zita_rev1")
        return [] { return factoryFor<true>("zita_rev1"); };
    if (name == "compressor")
        return [] { return factoryFor<false>("compressor"); };
    if (name == "ts9sim")
        return [] { return factoryFor<false>("ts9sim"); };
    if (name == "auto")
        return [] { return factoryFor<false>("auto"); };
    if (name == "fuzzfacegt")
        return [] { return factoryFor<false>("fuzzfacegt"); };
    if (name == "bossds1")
        return [] { return factoryFor<false>("bossds1"); };
    return nullptr;
}

class ModuleHostTest : public ::testing::Test
{
protected:
    void SetUp() override { deletedLog().clear(); }
    void TearDown() override { EXPECT_EQ(liveStandIns.load(), 0); }
};

TEST_F(ModuleHostTest, CreatesInBindingSlotOrderWithTheLifecycleOfAModule)
{
    ModuleHost host(standInLookup);
    host.create(44100.9);

    const char* expectedIds[moduleSlotCount] = {"compressor", "compressor", "ts9sim", "ts9sim", nullptr,
                                                "didest", "phaser", "tremolo", "tremolo", "zita_rev1",
                                                "auto", "auto", nullptr, "fuzzfacegt", "fuzzfacegt",
                                                "bossds1", "bossds1"};
    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        auto* module = host.instance(slot);
        if (expectedIds[slot] == nullptr)
        {
            EXPECT_EQ(module, nullptr) << "slot " << slot;
            continue;
        }
        ASSERT_NE(module, nullptr) << "slot " << slot;
        EXPECT_STREQ(module->id, expectedIds[slot]);
    }

    // The rate is truncated to whole hertz; each step runs once, in the module's lifecycle order.
    auto& compressor = standIn(host.instance(compressorLeftSlot));
    EXPECT_EQ(compressor.rateHz, 44100);
    EXPECT_EQ(compressor.calls, (std::vector<std::string> {"rate", "register", "activate", "clear"}));
    EXPECT_NE(host.instance(compressorLeftSlot), host.instance(compressorRightSlot));
}

TEST_F(ModuleHostTest, ReleaseDeletesWithoutDeactivatingAndForgetsBindings)
{
    ModuleHost host(standInLookup);
    host.create(48000.0);
    std::vector<std::vector<std::string>*> calls;
    for (int slot = 0; slot < moduleSlotCount; ++slot)
        if (auto* module = host.instance(slot))
            calls.push_back(&standIn(module).calls);

    ASSERT_NE(host.boundVariable(delaySlot, 0), nullptr);
    for (auto* list : calls)
        for (const auto& call : *list)
            EXPECT_NE(call, "deactivate");

    host.release();
    EXPECT_EQ(deletedLog().size(), 15u); // seventeen slots less the two that stayed empty
    EXPECT_EQ(liveStandIns.load(), 0);
    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        EXPECT_EQ(host.instance(slot), nullptr);
        for (int i = 0; i < maxBoundVariablesPerSlot; ++i)
            EXPECT_EQ(host.boundVariable(slot, i), nullptr);
    }
}

TEST_F(ModuleHostTest, RebuildReplacesEveryInstance)
{
    ModuleHost host(standInLookup);
    host.create(48000.0);
    host.create(48000.0);
    EXPECT_EQ(deletedLog().size(), 15u);
    EXPECT_EQ(liveStandIns.load(), 15);
}

// The amp-model switch restarts the instances in place; one that played nothing since its start is still as it was.
TEST_F(ModuleHostTest, RestartStartsAgainOnlyTheInstancesThatPlayed)
{
    ModuleHost host(standInLookup);
    host.create(48000.0);
    auto* played = host.instance(compressorLeftSlot);
    auto* idle = host.instance(compressorRightSlot);
    std::vector<float> samples(8, 0.5f);
    host.processMono(compressorLeftSlot, samples.data(), 8);
    // An instance the engine runs itself counts as played once it has been taken to play.
    auto* runByTheEngine = host.instanceToPlay(overdriveLeftSlot);
    for (auto* module : {played, idle, runByTheEngine})
        standIn(module).calls.clear();
    standIn(played).variables[0] = -1.0f;

    host.restart(48000.0);
    EXPECT_EQ(standIn(runByTheEngine).calls, (std::vector<std::string> {"rate", "register", "clear"}));
    EXPECT_TRUE(deletedLog().empty());
    EXPECT_EQ(liveStandIns.load(), 15);
    EXPECT_EQ(host.instance(compressorLeftSlot), played);
    // Activation memory stays with the instance, so it is not activated twice.
    EXPECT_EQ(standIn(played).calls, (std::vector<std::string> {"rate", "register", "clear"}));
    EXPECT_EQ(standIn(played).variables[0], 100.0f);
    EXPECT_EQ(host.boundVariable(compressorLeftSlot, 0), &standIn(played).variables[0]);
    EXPECT_TRUE(standIn(idle).calls.empty());

    // A new rate starts every instance again, played or not.
    host.restart(44100.0);
    EXPECT_EQ(standIn(idle).calls, (std::vector<std::string> {"rate", "register", "clear"}));
    EXPECT_EQ(standIn(idle).rateHz, 44100);
}

TEST_F(ModuleHostTest, BindsTheDrivenVariablesAndLeavesTheRestAtTheirDefaults)
{
    ModuleHost host(standInLookup);
    host.create(48000.0);

    EffectSettings settings;
    settings.compressor.threshold = 0.25f;
    settings.delay.timeMs = 2000.0f;
    host.apply(settings);

    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        auto* module = host.instance(slot);
        if (module == nullptr || module->registerVariables == nullptr)
            continue;
        auto& m = standIn(module);
        const auto values = boundVariableValues(slot, settings);
        const int bound = m.registeredCount - 1;
        for (int i = 0; i < bound; ++i)
        {
            EXPECT_EQ(host.boundVariable(slot, i), &m.variables[static_cast<std::size_t>(i)]) << m.ids[i];
            EXPECT_EQ(m.variables[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]) << m.ids[i];
        }
        // "<module>.unbound" is not driven: it keeps its registered default for good.
        EXPECT_EQ(m.variables[static_cast<std::size_t>(bound)], 100.0f + static_cast<float>(bound)) << m.ids[bound];
    }
    EXPECT_FLOAT_EQ(standIn(host.instance(compressorRightSlot)).variables[0], -20.0f);
    EXPECT_FLOAT_EQ(standIn(host.instance(delaySlot)).variables[1], 30.0f);
}

TEST_F(ModuleHostTest, MissingModulesAndFunctionsLeaveAudioAndBindingsAlone)
{
    ModuleHost host(standInLookup);
    host.create(48000.0);

    // The bare tremolo: created, but with no registration nothing is bound, and its settings go nowhere.
    ASSERT_NE(host.instance(tremoloLeftSlot), nullptr);
    EXPECT_TRUE(standIn(host.instance(tremoloLeftSlot)).calls.empty());
    for (int i = 0; i < maxBoundVariablesPerSlot; ++i)
        EXPECT_EQ(host.boundVariable(tremoloLeftSlot, i), nullptr);
    host.apply(EffectSettings {});

    std::vector<float> left(8, 0.5f), right(8, 0.25f);
    host.processStereo(chorusSlot, left.data(), right.data(), 8);  // factory returned nothing
    host.processStereo(flangerSlot, left.data(), right.data(), 8); // no factory
    host.processStereo(compressorLeftSlot, left.data(), right.data(), 8); // a mono module has no stereo call
    host.processMono(delaySlot, left.data(), 8);                          // and a stereo one no mono call
    EXPECT_EQ(left, std::vector<float>(8, 0.5f));
    EXPECT_EQ(right, std::vector<float>(8, 0.25f));

    host.processMono(tremoloRightSlot, left.data(), 8);
    host.processStereo(delaySlot, left.data(), right.data(), 8);
    EXPECT_EQ(left, std::vector<float>(8, 2.0f));
    EXPECT_EQ(right, std::vector<float>(8, 0.75f));
}

TEST_F(ModuleHostTest, HostsOnTwoThreadsBindToTheirOwnInstances)
{
    slowRegistration = true;
    ModuleHost first(standInLookup), second(standInLookup);
    std::atomic<int> ready {0};
    auto build = [&ready](ModuleHost& host) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        host.create(48000.0);
    };
    std::thread a(build, std::ref(first)), b(build, std::ref(second));
    a.join();
    b.join();
    slowRegistration = false;

    for (auto* host : {&first, &second})
        for (int slot = 0; slot < moduleSlotCount; ++slot)
        {
            auto* module = host->instance(slot);
            if (module == nullptr || module->registerVariables == nullptr)
                continue;
            auto& m = standIn(module);
            for (int i = 0; i < m.registeredCount - 1; ++i)
                EXPECT_EQ(host->boundVariable(slot, i), &m.variables[static_cast<std::size_t>(i)]);
        }
}

TEST_F(ModuleHostTest, RegistrationOutsideABindingStoresTheDefaultOnly)
{
    float variable = -1.0f;
    EXPECT_EQ(bindModuleVariable("compressor.threshold", "", "S", "", &variable, 0.25f, 0, 1, 0, nullptr), &variable);
    EXPECT_EQ(variable, 0.25f);
    EXPECT_EQ(bindModuleVariable("", "", "S", "", nullptr, 0.25f, 0, 1, 0, nullptr), nullptr);
}

// The value each driven variable receives from the pedal settings.
struct MappingCase
{
    const char* variableId;
    void (*set)(EffectSettings&);
    float expected;
    float tolerance;
};

std::ostream& operator<<(std::ostream& os, const MappingCase& c) { return os << c.variableId << " -> " << c.expected; }

float mappedValue(const char* id, const EffectSettings& settings)
{
    for (int slot = 0; slot < moduleSlotCount; ++slot)
        if (const int index = boundVariableIndex(slot, id); index >= 0)
            return boundVariableValues(slot, settings)[static_cast<std::size_t>(index)];
    ADD_FAILURE() << id << " is not bound in any slot";
    return 0.0f;
}

class SettingsMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(SettingsMapping, Value)
{
    const auto& c = GetParam();
    EffectSettings settings;
    c.set(settings);
    EXPECT_NEAR(mappedValue(c.variableId, settings), c.expected, c.tolerance);
}

#define ROW(id, statement, expected, tolerance) \
    MappingCase { id, [](EffectSettings& s) { statement; }, expected, tolerance }

INSTANTIATE_TEST_SUITE_P(
    Formulas, SettingsMapping,
    ::testing::Values(
        ROW("compressor.threshold", s.compressor.threshold = 0.25f, -20.0f, 1e-4f),
        ROW("compressor.threshold", s.compressor.threshold = 0.0f, -40.0f, 1e-4f),
        ROW("compressor.threshold", s.compressor.threshold = 1.0f, 0.0f, 1e-4f),
        ROW("compressor.ratio", s.compressor.ratio = 0.0f, 1.5f, 1e-5f),
        ROW("compressor.ratio", s.compressor.ratio = 1.0f, 12.0f, 1e-5f),
        ROW("compressor.ratio", s.compressor.ratio = 0.5f, 4.125f, 1e-5f),
        ROW("compressor.attack", s.compressor.attack = 0.0f, 0.001f, 1e-6f),
        ROW("compressor.attack", s.compressor.attack = 1.0f, 0.2f, 1e-6f),
        ROW("ts9sim.drive", s.overdrive.drive = 0.3f, 0.3f, 0.0f),
        ROW("ts9sim.tone", s.overdrive.tone = 0.0f, 100.0f, 1e-3f),
        ROW("ts9sim.tone", s.overdrive.tone = 1.0f, 1000.0f, 1e-2f),
        ROW("ts9sim.tone", s.overdrive.tone = 0.5f, 316.228f, 1e-2f),
        ROW("ts9sim.level", s.overdrive.level = 0.0f, -20.0f, 1e-5f),
        ROW("ts9sim.level", s.overdrive.level = 1.0f, 4.0f, 1e-5f),
        ROW("chorus.level", s.chorus.mix = 0.4f, 0.4f, 0.0f),
        ROW("chorus.freq", s.chorus.rateHz = 2.5f, 2.5f, 0.0f),
        ROW("chorus.depth", s.chorus.depth = 1.0f, 0.08f, 1e-7f),
        ROW("chorus.delay", s.chorus.depth = 0.9f, 0.012f, 0.0f),
        ROW("didest.bpm", s.delay.timeMs = 10.0f, 360.0f, 1e-4f),
        ROW("didest.bpm", s.delay.timeMs = 2000.0f, 30.0f, 1e-4f),
        ROW("didest.bpm", s.delay.timeMs = 400.0f, 150.0f, 1e-4f),
        ROW("didest.bpm", s.delay.timeMs = 0.0f, 360.0f, 1e-4f),
        ROW("didest.bpm", s.delay.timeMs = 5000.0f, 24.0f, 1e-4f),
        ROW("didest.feedback", s.delay.feedback = 0.0f, 1.0f, 0.0f),
        ROW("didest.feedback", s.delay.feedback = 0.95f, 95.0f, 1e-4f),
        ROW("didest.feedback", s.delay.feedback = 1.0f, 99.0f, 0.0f),
        ROW("didest.level", s.delay.mix = 0.0f, 1.0f, 0.0f),
        ROW("didest.level", s.delay.mix = 1.0f, 100.0f, 0.0f),
        ROW("didest.level", s.delay.mix = 0.3f, 30.0f, 1e-4f),
        ROW("didest.howpass", s.delay.tone = 0.0f, 200.0f, 1e-3f),
        ROW("didest.howpass", s.delay.tone = 1.0f, 18000.0f, 0.1f),
        ROW("didest.howpass", s.delay.tone = 2.0f, 18000.0f, 0.1f),
        ROW("phaser.lfobpm", s.phaser.rateHz = 1.0f, 60.0f, 1e-4f),
        ROW("phaser.lfobpm", s.phaser.rateHz = 0.05f, 24.0f, 0.0f),
        ROW("phaser.lfobpm", s.phaser.rateHz = 10.0f, 360.0f, 0.0f),
        ROW("phaser.depth", s.phaser.depth = 0.6f, 0.6f, 0.0f),
        ROW("phaser.feedback gain", s.phaser.feedback = 0.4f, 0.4f, 0.0f),
        ROW("phaser.feedback gain", s.phaser.feedback = 2.0f, 0.95f, 0.0f),
        ROW("phaser.level", s.phaser.mix = 1.0f, 0.0f, 0.0f),
        ROW("tremolo.depth", s.tremolo.depth = 0.7f, 0.7f, 0.0f),
        ROW("tremolo.freq", s.tremolo.rateHz = 20.0f, 20.0f, 0.0f),
        ROW("tremolo.wet_dry", s.tremolo.mix = 1.0f, 100.0f, 0.0f),
        ROW("tremolo.wet_dry", s.tremolo.mix = 0.25f, 25.0f, 1e-5f),
        ROW("zita_rev1.output.dry_wet_mix", s.reverb.mix = 0.0f, -1.0f, 0.0f),
        ROW("zita_rev1.output.dry_wet_mix", s.reverb.mix = 1.0f, 1.0f, 0.0f),
        ROW("zita_rev1.output.dry_wet_mix", s.reverb.mix = 0.3f, -0.4f, 1e-6f),
        ROW("zita_rev1.decay_times.mid_rt60", s.reverb.decaySeconds = 15.0f, 8.0f, 0.0f),
        ROW("zita_rev1.decay_times.mid_rt60", s.reverb.decaySeconds = 0.1f, 1.0f, 0.0f),
        ROW("zita_rev1.decay_times.mid_rt60", s.reverb.decaySeconds = 2.0f, 2.0f, 0.0f),
        ROW("zita_rev1.input.in_delay", s.reverb.predelayMs = 40.0f, 40.0f, 0.0f),
        ROW("zita_rev1.input.in_delay", s.reverb.predelayMs = 5.0f, 20.0f, 0.0f),
        ROW("zita_rev1.decay_times.hf_damping", s.reverb.damping = 0.0f, 23520.0f, 1e-2f),
        ROW("zita_rev1.decay_times.hf_damping", s.reverb.damping = 1.0f, 1500.0f, 1e-2f),
        ROW("crybaby.level", s.envelopeFilter.range = 0.6f, 0.6f, 0.0f),
        ROW("crybaby.wah", s.envelopeFilter.sensitivity = 0.55f, 0.55f, 0.0f),
        ROW("crybaby.wah", s.envelopeFilter.sensitivity = 1.5f, 1.0f, 0.0f),
        ROW("crybaby.wet_dry", s.envelopeFilter.mix = 0.6f, 60.0f, 1e-4f),
        ROW("flanger.depth", s.flanger.depth = 0.8f, 0.8f, 0.0f),
        ROW("flanger.feedback gain", s.flanger.feedback = 0.99f, 0.95f, 0.0f),
        ROW("flanger.lfobpm", s.flanger.rateHz = 0.4f, 24.0f, 0.0f),
        ROW("flanger.lfobpm", s.flanger.rateHz = 2.0f, 120.0f, 1e-4f),
        ROW("flanger.level", s.flanger.mix = 1.0f, 0.0f, 0.0f),
        ROW("fuzzfacegt.Fuzz", s.fuzzFace.fuzz = 0.7f, 0.7f, 0.0f),
        ROW("fuzzfacegt.Drive", s.fuzzFace.drive = -0.5f, 0.0f, 0.0f),
        ROW("fuzzfacegt.Level", s.fuzzFace.level = 0.5f, 0.5f, 0.0f),
        ROW("bossds1.drive", s.ds1.drive = 0.55f, 0.55f, 0.0f),
        ROW("bossds1.Tone", s.ds1.tone = 0.6f, 0.6f, 0.0f),
        ROW("bossds1.Level", s.ds1.level = 0.0f, -20.0f, 0.0f),
        ROW("bossds1.Level", s.ds1.level = 1.0f, 12.0f, 0.0f)));

#undef ROW

TEST(ModuleBindings, EveryDrivenIdIsBoundInItsModulesSlotsOnly)
{
    // The id lists are exact and case-sensitive: a near miss binds nothing.
    EXPECT_EQ(boundVariableIndex(fuzzFaceLeftSlot, "fuzzfacegt.Fuzz"), 0);
    EXPECT_EQ(boundVariableIndex(fuzzFaceLeftSlot, "fuzzfacegt.fuzz"), -1);
    EXPECT_EQ(boundVariableIndex(envelopeFilterRightSlot, "crybaby.wah"), 1);
    EXPECT_EQ(boundVariableIndex(envelopeFilterRightSlot, "auto.wah"), -1);
    EXPECT_EQ(boundVariableIndex(compressorLeftSlot, "compressor.knee"), -1);
    EXPECT_EQ(boundVariableIndex(delaySlot, "compressor.ratio"), -1);
}
} // namespace
} // namespace veltrane
