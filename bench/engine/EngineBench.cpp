// Run: build-<name>/bench/engine/engine_bench
// The models are the example "standard" WaveNet capture, installed under the built-in names in a temporary HOME.

#include "engine/BuiltInModels.h"
#include "engine/ToneEngine.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace
{
using namespace veltrane;
namespace fs = std::filesystem;

constexpr double rate = 48000.0;

void installModels()
{
    for (int model = 0; model < builtInModelCount; ++model)
    {
        const fs::path target = builtInModelPath(model).getFullPathName().toStdString();
        fs::create_directories(target.parent_path());
        fs::copy_file(std::string(VELTRANE_SHARED_DIR) + "/nam-models/wavenet_a1_standard.nam", target,
                      fs::copy_options::overwrite_existing);
    }
}

EffectSettings everyPedalOn()
{
    EffectSettings fx;
    fx.compressor.on = fx.overdrive.on = fx.fuzzFace.on = fx.ds1.on = fx.chorus.on = fx.delay.on = true;
    fx.phaser.on = fx.tremolo.on = fx.reverb.on = fx.envelopeFilter.on = fx.flanger.on = true;
    fx.rotary.on = fx.springReverb.on = fx.univibe.on = true;
    return fx;
}

// One amp-model change: every effect module created again and two model files read, parsed, built and reset.
void AmpModelRebuild(benchmark::State& state)
{
    auto engine = ToneEngine::create();
    engine->prepare(rate, static_cast<int>(state.range(0)));
    AmpSettings amp;
    for (auto _ : state)
    {
        amp.ampModel = amp.ampModel == 0 ? 1 : 0;
        engine->setAmpSettings(amp);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(AmpModelRebuild)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Steady blocks; the counter is how many times faster than real time the engine runs.
void Blocks(benchmark::State& state, bool shared, bool pedals)
{
    const int block = static_cast<int>(state.range(0));
    auto engine = ToneEngine::create();
    engine->setSharedChannelRunEnabled(shared);
    engine->prepare(rate, block);
    AmpSettings amp;
    amp.ampModel = 1;
    const EffectSettings fx = pedals ? everyPedalOn() : EffectSettings {};
    std::vector<float> source(static_cast<std::size_t>(block)), left(source), right(source);
    for (int i = 0; i < block; ++i)
        source[static_cast<std::size_t>(i)] = 0.3f * std::sin(2.0f * 3.14159265f * 196.0f * i / 48000.0f);

    for (auto _ : state)
    {
        engine->setAmpSettings(amp);
        engine->setEffectSettings(fx);
        left = source;
        right = source;
        engine->process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["x realtime"] = benchmark::Counter(static_cast<double>(block) / rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(Blocks, twoModelRuns, false, false)->Arg(256);
BENCHMARK_CAPTURE(Blocks, oneSharedModelRun, true, false)->Arg(256);
BENCHMARK_CAPTURE(Blocks, oneSharedModelRunEveryPedal, true, true)->Arg(256);
} // namespace

int main(int argc, char** argv)
{
    const auto home = veltrane::testing::useTemporaryHome();
    installModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
