// The suite that every module of the catalogue passes; see ModuleConformance.h for how a module adds its rows.
#include "ModuleConformance.h"

#include "support/AllocationCounter.h"

#include "effects/ModuleCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace veltrane::fx::conformance
{
namespace
{
struct RecordedVariable
{
    std::string id, label, kind, tooltip;
    float* variable;
    float defaultValue, minimum, maximum, step;
    std::vector<ValueNameRow> valueNames;
    bool hadValueNames;
};

// The registration callback has no user pointer; the host that is registering sets this around the call.
thread_local std::vector<RecordedVariable>* recording = nullptr;
thread_local int reservedCalls = 0;

float* recordVariable(const char* id, const char* label, const char* kind, const char* tooltip, float* variable,
                      float defaultValue, float minimum, float maximum, float step, const ModuleValueName* names)
{
    // Like the engine: every variable starts at its registered default, and the module reads the pointer it gave.
    if (variable != nullptr)
        *variable = defaultValue;
    if (recording != nullptr)
    {
        RecordedVariable row{id ? id : "<null>", label ? label : "<null>", kind ? kind : "<null>",
                             tooltip ? tooltip : "<null>", variable, defaultValue, minimum, maximum, step, {},
                             names != nullptr};
        for (const ModuleValueName* n = names; n != nullptr && n->valueId != nullptr; ++n)
            row.valueNames.push_back({n->valueId, n->label ? n->label : ""});
        recording->push_back(std::move(row));
    }
    return variable;
}

float* reservedCallback(const char*, const char*, const char*, const char*, float* variable, float, float, float,
                        float, const ModuleValueName*)
{
    ++reservedCalls;
    return variable;
}

// One instance driven in the engine's order: factory, sample rate, registration, activation, clear.
class HostedInstance
{
public:
    HostedInstance(ModuleFactory factory, int rate) : module(factory())
    {
        if (module == nullptr)
            return;
        if (module->setSampleRate != nullptr)
            module->setSampleRate(rate, module);
        if (module->registerVariables != nullptr)
        {
            recording = &variables;
            reservedCalls = 0;
            const ModuleRegistrar registrar{module, recordVariable, reservedCallback, reservedCallback};
            registerResult = module->registerVariables(registrar);
            reservedCallCount = reservedCalls;
            recording = nullptr;
        }
        if (module->activate != nullptr)
            activateResult = module->activate(true, module);
        if (module->clearState != nullptr)
            module->clearState(module);
    }
    ~HostedInstance()
    {
        if (module != nullptr && module->deleteInstance != nullptr)
            module->deleteInstance(module);
    }
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    bool stereo() const { return module->processStereo != nullptr; }

    void process(int count, const float* inL, const float* inR, float* outL, float* outR)
    {
        if (module->processStereo != nullptr)
            module->processStereo(count, inL, inR, outL, outR, module);
        else if (module->processMono != nullptr)
            module->processMono(count, inL, outL, module);
    }

    void clear() { module->clearState(module); }

    void setAll(float RecordedVariable::*bound)
    {
        for (auto& v : variables)
            if (v.kind != "SOLN" && v.variable != nullptr)
                *v.variable = v.*bound;
    }

    EffectModuleDescriptor* module;
    std::vector<RecordedVariable> variables;
    int registerResult = -1;
    int activateResult = 0;
    int reservedCallCount = 0;
};

// A two-channel signal: plucked decaying partials with noise, louder than a guitar pickup at its peaks.
struct StereoSignal
{
    std::vector<float> left, right;
};

StereoSignal testSignal(int rate, std::size_t length, std::uint32_t seed, float peak = 0.8f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    StereoSignal s{std::vector<float>(length), std::vector<float>(length)};
    const double pluckEvery = 0.15 * rate;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n) / rate;
        const double sincePluck = std::fmod(static_cast<double>(n), pluckEvery) / rate;
        const double envelope = std::exp(-sincePluck * 12.0);
        const double tone = std::sin(2 * M_PI * 110 * t) + 0.5 * std::sin(2 * M_PI * 330 * t) +
                            0.25 * std::sin(2 * M_PI * 1210 * t);
        s.left[n] = static_cast<float>(peak * (0.5 * envelope * tone + 0.1 * noise(rng)));
        s.right[n] = static_cast<float>(peak * (0.5 * envelope * std::sin(2 * M_PI * 147 * t) + 0.1 * noise(rng)));
    }
    return s;
}

// Block sizes like a host's, with a few odd and tiny ones.
std::vector<int> blockPattern(std::size_t total)
{
    static const int kSizes[] = {512, 1, 256, 7, 1024, 33, 128, 2, 480, 64};
    std::vector<int> sizes;
    std::size_t sum = 0;
    for (std::size_t i = 0; sum < total; ++i)
    {
        const int size = static_cast<int>(std::min<std::size_t>(kSizes[i % std::size(kSizes)], total - sum));
        sizes.push_back(size);
        sum += static_cast<std::size_t>(size);
    }
    return sizes;
}

// Processes the whole signal block by block; separate output buffers unless inPlace.
StereoSignal run(HostedInstance& host, const StereoSignal& in, bool inPlace)
{
    StereoSignal out = in;
    std::size_t pos = 0;
    for (int count : blockPattern(in.left.size()))
    {
        if (inPlace)
            host.process(count, out.left.data() + pos, out.right.data() + pos, out.left.data() + pos,
                         out.right.data() + pos);
        else
            host.process(count, in.left.data() + pos, in.right.data() + pos, out.left.data() + pos,
                         out.right.data() + pos);
        pos += static_cast<std::size_t>(count);
    }
    if (!host.stereo())
        out.right = in.right; // a mono instance only has the one channel
    return out;
}

std::string expectedPrefix(const std::string& moduleId)
{
    // The envelope filter registers under the prefix of the pedal it models.
    return (moduleId == "auto" ? std::string("crybaby") : moduleId) + ".";
}

std::string nameOf(const char* text) { return text == nullptr ? std::string("<null>") : std::string(text); }

// ---------------------------------------------------------------------------------------------------------------
// Per module: descriptor and registration rows.

struct ModuleParam
{
    const ModuleCatalogueEntry* entry;
};

std::vector<ModuleParam> catalogueModules()
{
    std::vector<ModuleParam> params;
    for (const auto& entry : moduleCatalogue())
        params.push_back({&entry});
    return params;
}

void PrintTo(const ModuleParam& p, std::ostream* os) { *os << p.entry->id; }

std::string moduleParamName(const ::testing::TestParamInfo<ModuleParam>& info) { return info.param.entry->id; }

class ModuleConformance : public ::testing::TestWithParam<ModuleParam>
{
protected:
    const ModuleCatalogueEntry& entry() const { return *GetParam().entry; }

    const ModuleRows& rows() const
    {
        const ModuleRows* found = findModuleRows(entry().id);
        if (found == nullptr)
            ADD_FAILURE() << "no conformance rows registered for module \"" << entry().id << "\"";
        static const ModuleRows kEmpty{};
        return found != nullptr ? *found : kEmpty;
    }
};

TEST_P(ModuleConformance, DescriptorMatchesItsRows)
{
    const ModuleRows& expected = rows();
    ASSERT_FALSE(expected.id.empty());
    HostedInstance host(entry().factory, 48000);
    const EffectModuleDescriptor* d = host.module;
    ASSERT_NE(d, nullptr);

    EXPECT_EQ(d->version, kEffectModuleVersion);
    EXPECT_EQ(d->flags, 0);
    EXPECT_EQ(nameOf(d->id), entry().id);
    EXPECT_EQ(nameOf(d->name), expected.name);
    EXPECT_EQ(nameOf(d->category), expected.category);
    EXPECT_EQ(nameOf(d->shortName), expected.shortName);
    EXPECT_EQ(nameOf(d->description), expected.description);

    const bool stereo = expected.channels == Channels::stereo;
    EXPECT_EQ(d->processMono != nullptr, !stereo);
    EXPECT_EQ(d->processStereo != nullptr, stereo);
    EXPECT_EQ(d->activate != nullptr, expected.hasActivate);
    EXPECT_EQ(d->loadLayout != nullptr, expected.hasLoadLayout);
    EXPECT_NE(d->setSampleRate, nullptr);
    EXPECT_NE(d->registerVariables, nullptr);
    EXPECT_NE(d->clearState, nullptr);
    EXPECT_NE(d->deleteInstance, nullptr);

    std::vector<std::string> groups;
    for (const char* const* g = d->groups; g != nullptr && *g != nullptr; ++g)
        groups.push_back(*g);
    EXPECT_EQ(d->groups == nullptr, expected.groups.empty());
    EXPECT_EQ(groups, expected.groups);
}

TEST_P(ModuleConformance, RegistersItsVariablesInOrderWithTheirDefaultsAndRanges)
{
    const ModuleRows& expected = rows();
    ASSERT_FALSE(expected.id.empty());
    HostedInstance host(entry().factory, 48000);
    ASSERT_NE(host.module, nullptr);
    EXPECT_EQ(host.registerResult, 0);
    EXPECT_EQ(host.activateResult, 0);
    EXPECT_EQ(host.reservedCallCount, 0) << "modules register through registerVariable only";

    ASSERT_EQ(host.variables.size(), expected.variables.size());
    const std::string prefix = expectedPrefix(entry().id);
    for (std::size_t i = 0; i < expected.variables.size(); ++i)
    {
        const auto& got = host.variables[i];
        const auto& want = expected.variables[i];
        SCOPED_TRACE("variable " + std::to_string(i) + " " + want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.id.rfind(prefix, 0), 0u) << "ids start with " << prefix;
        EXPECT_EQ(got.label, want.label);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_FLOAT_EQ(got.defaultValue, want.defaultValue);
        EXPECT_FLOAT_EQ(got.minimum, want.minimum);
        EXPECT_FLOAT_EQ(got.maximum, want.maximum);
        EXPECT_FLOAT_EQ(got.step, want.step);
        EXPECT_GE(got.defaultValue, got.minimum);
        EXPECT_LE(got.defaultValue, got.maximum);
        ASSERT_NE(got.variable, nullptr);
        // Activation and clearing must leave every variable at the default the host stored.
        EXPECT_EQ(*got.variable, want.defaultValue);
        EXPECT_EQ(got.hadValueNames, !want.valueNames.empty());
        ASSERT_EQ(got.valueNames.size(), want.valueNames.size());
        for (std::size_t n = 0; n < want.valueNames.size(); ++n)
        {
            EXPECT_EQ(got.valueNames[n].valueId, want.valueNames[n].valueId);
            EXPECT_EQ(got.valueNames[n].label, want.valueNames[n].label);
        }
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(host.variables[j].id, got.id) << "registered twice";
    }
}

TEST_P(ModuleConformance, DeletingReleasesEverythingItAllocated)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    const auto signal = testSignal(48000, 4096, 5);
    // A first instance may fill process-wide tables once; only the second is measured.
    {
        HostedInstance warmUp(entry().factory, 48000);
        ASSERT_NE(warmUp.module, nullptr);
        run(warmUp, signal, true);
    }

    const auto before = veltrane::testing::threadAllocationCounts();
    {
        HostedInstance host(entry().factory, 48000);
        run(host, signal, true);
        if (host.module->activate != nullptr)
            host.module->activate(true, host.module); // a second start while active changes nothing
    }
    const auto after = veltrane::testing::threadAllocationCounts();
    EXPECT_EQ(after.live(), before.live()) << "allocations " << after.allocations - before.allocations
                                           << ", releases " << after.releases - before.releases;

    // Deactivating releases the delay memory, and activating again takes it back.
    HostedInstance host(entry().factory, 48000);
    if (host.module->activate != nullptr)
    {
        const auto active = veltrane::testing::threadAllocationCounts();
        EXPECT_EQ(host.module->activate(false, host.module), 0);
        const auto inactive = veltrane::testing::threadAllocationCounts();
        EXPECT_LT(inactive.live(), active.live()) << "deactivation releases the delay memory";
        EXPECT_EQ(host.module->activate(true, host.module), 0);
        host.clear();
        run(host, signal, true);
        EXPECT_EQ(veltrane::testing::threadAllocationCounts().live(), active.live());
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ModuleConformance, ::testing::ValuesIn(catalogueModules()), moduleParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ModuleConformance);

TEST(ModuleConformanceRows, EveryRegisteredModuleIsInTheCatalogueOnce)
{
    for (const auto& registered : allModuleRows())
    {
        EXPECT_NE(findModuleFactory(registered.id.c_str()), nullptr)
            << "rows registered for \"" << registered.id << "\" but the catalogue has no such module";
        int copies = 0;
        for (const auto& other : allModuleRows())
            copies += other.id == registered.id ? 1 : 0;
        EXPECT_EQ(copies, 1) << "rows for \"" << registered.id << "\" registered more than once";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Per module and host rate: audio behaviour common to all modules.

struct AudioParam
{
    const ModuleCatalogueEntry* entry;
    int rate;
};

std::vector<AudioParam> catalogueAtRates()
{
    std::vector<AudioParam> params;
    for (const auto& entry : moduleCatalogue())
        for (int rate : {44100, 48000, 96000, 192000})
            params.push_back({&entry, rate});
    return params;
}

void PrintTo(const AudioParam& p, std::ostream* os) { *os << p.entry->id << " at " << p.rate << " Hz"; }

std::string audioParamName(const ::testing::TestParamInfo<AudioParam>& info)
{
    return std::string(info.param.entry->id) + "_" + std::to_string(info.param.rate);
}

class ModuleAudioConformance : public ::testing::TestWithParam<AudioParam>
{
protected:
    ModuleFactory factory() const { return GetParam().entry->factory; }
    int rate() const { return GetParam().rate; }
    // Missing rows fail in ModuleConformance; the audio checks then run with the default tolerances.
    const ModuleRows& rows() const
    {
        static const ModuleRows kDefaults{};
        const ModuleRows* found = findModuleRows(GetParam().entry->id);
        return found != nullptr ? *found : kDefaults;
    }
    StereoSignal signal(double seconds, std::uint32_t seed) const
    {
        return testSignal(rate(), static_cast<std::size_t>(seconds * rate()), seed);
    }
};

void expectSame(const StereoSignal& a, const StereoSignal& b, std::size_t from, float tolerance, const char* what)
{
    ASSERT_EQ(a.left.size(), b.left.size());
    for (std::size_t n = from; n < a.left.size(); ++n)
    {
        if (tolerance == 0.0f)
        {
            ASSERT_EQ(a.left[n], b.left[n]) << what << ", left sample " << n;
            ASSERT_EQ(a.right[n], b.right[n]) << what << ", right sample " << n;
        }
        else
        {
            ASSERT_NEAR(a.left[n], b.left[n], tolerance) << what << ", left sample " << n;
            ASSERT_NEAR(a.right[n], b.right[n], tolerance) << what << ", right sample " << n;
        }
    }
}

TEST_P(ModuleAudioConformance, CountOfZeroOrLessTouchesNothing)
{
    HostedInstance host(factory(), rate());
    ASSERT_NE(host.module, nullptr);
    const float sentinel = 777.0f;
    std::vector<float> inL(64, 0.5f), inR(64, -0.5f), outL(64, sentinel), outR(64, sentinel);
    for (int count : {0, -1, -512})
        host.process(count, inL.data(), inR.data(), outL.data(), outR.data());
    EXPECT_EQ(outL, std::vector<float>(64, sentinel));
    EXPECT_EQ(outR, std::vector<float>(64, sentinel));
    EXPECT_EQ(inL, std::vector<float>(64, 0.5f));
    EXPECT_EQ(inR, std::vector<float>(64, -0.5f));

    // Nor does it move the module's state: what follows matches an instance that never saw the empty calls.
    HostedInstance fresh(factory(), rate());
    const auto s = signal(0.1, 9);
    expectSame(run(host, s, true), run(fresh, s, true), 0, 0.0f, "after empty calls");
}

TEST_P(ModuleAudioConformance, InPlaceEqualsSeparateBuffers)
{
    HostedInstance inPlace(factory(), rate());
    HostedInstance separate(factory(), rate());
    ASSERT_NE(inPlace.module, nullptr);
    const auto s = signal(0.5, 1);
    const auto a = run(inPlace, s, true);
    const auto b = run(separate, s, false);
    expectSame(a, b, 0, 0.0f, "in place against separate");
}

TEST_P(ModuleAudioConformance, ClearStateEqualsAFreshInstance)
{
    const ModuleRows* expected = &rows();
    HostedInstance used(factory(), rate());
    ASSERT_NE(used.module, nullptr);
    run(used, signal(0.7, 2), true);
    used.clear();

    HostedInstance fresh(factory(), rate());
    const auto probe = signal(0.5, 3);
    expectSame(run(used, probe, true), run(fresh, probe, true), static_cast<std::size_t>(expected->clearStateSkip),
               expected->clearStateTolerance, "after clearState against fresh");
}

TEST_P(ModuleAudioConformance, SilenceStaysSilentAtTheDefaults)
{
    const ModuleRows* expected = &rows();
    HostedInstance host(factory(), rate());
    ASSERT_NE(host.module, nullptr);
    const std::size_t length = static_cast<std::size_t>(rate());
    const StereoSignal silence{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
    const auto out = run(host, silence, true);
    for (std::size_t n = 0; n < length; ++n)
    {
        ASSERT_LE(std::abs(out.left[n]), expected->silenceTolerance) << "left sample " << n;
        ASSERT_LE(std::abs(out.right[n]), expected->silenceTolerance) << "right sample " << n;
    }
}

TEST_P(ModuleAudioConformance, OutputStaysFiniteAtParameterExtremes)
{
    // All variables at their minimum, all at their maximum, then each alone at either end with the rest at default.
    HostedInstance probe(factory(), rate());
    ASSERT_NE(probe.module, nullptr);
    const std::size_t variableCount = probe.variables.size();
    const auto s = testSignal(rate(), static_cast<std::size_t>(0.25 * rate()), 4, 1.0f);

    auto check = [&](const std::string& setting, auto&& configure) {
        HostedInstance host(factory(), rate());
        configure(host);
        const auto out = run(host, s, true);
        for (std::size_t n = 0; n < out.left.size(); ++n)
        {
            const bool finite = std::isfinite(out.left[n]) && std::isfinite(out.right[n]) &&
                                std::abs(out.left[n]) < 1e6f && std::abs(out.right[n]) < 1e6f;
            ASSERT_TRUE(finite) << setting << ": sample " << n << " is " << out.left[n] << ", " << out.right[n];
        }
    };
    check("all at minimum", [](HostedInstance& h) { h.setAll(&RecordedVariable::minimum); });
    check("all at maximum", [](HostedInstance& h) { h.setAll(&RecordedVariable::maximum); });
    for (std::size_t i = 0; i < variableCount; ++i)
    {
        if (probe.variables[i].kind == "SOLN")
            continue;
        for (float RecordedVariable::*end : {&RecordedVariable::minimum, &RecordedVariable::maximum})
        {
            const std::string setting = probe.variables[i].id + (end == &RecordedVariable::minimum ? " at minimum"
                                                                                                  : " at maximum");
            check(setting, [&](HostedInstance& h) { *h.variables[i].variable = h.variables[i].*end; });
        }
    }
}

TEST_P(ModuleAudioConformance, ProcessingAllocatesNothing)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    HostedInstance host(factory(), rate());
    ASSERT_NE(host.module, nullptr);
    const auto s = signal(0.3, 6);
    StereoSignal out = s;
    host.process(256, out.left.data(), out.right.data(), out.left.data(), out.right.data()); // warm-up block
    std::vector<float> longL(static_cast<std::size_t>(rate()) * 2, 0.1f), longR = longL;
    const auto blocks = blockPattern(s.left.size() - 256);

    const auto before = veltrane::testing::threadAllocationCounts();
    std::size_t pos = 256;
    for (int count : blocks)
    {
        host.process(count, out.left.data() + pos, out.right.data() + pos, out.left.data() + pos,
                     out.right.data() + pos);
        pos += static_cast<std::size_t>(count);
    }
    // One long block too: the oversampled modules must not size anything by the block length.
    host.process(static_cast<int>(longL.size()), longL.data(), longR.data(), longL.data(), longR.data());
    const auto after = veltrane::testing::threadAllocationCounts();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.releases, before.releases);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ModuleAudioConformance, ::testing::ValuesIn(catalogueAtRates()), audioParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ModuleAudioConformance);
} // namespace
} // namespace veltrane::fx::conformance
