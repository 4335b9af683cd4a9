// The whole processBlock, as a host drives it, with the example WaveNet capture as the current amp model.
//
// Run: build-<name>/bench/processor/processor_bench [options]
//   --seconds S        audio per measurement (default 60)
//   --rates R,R        sample rates (default 44100,48000)
//   --blocks B,B       block sizes (default 64,128,512,2048)
//   --sections LIST    any of steady,pedals,switch,meters,tuner (default all)
//   --configs LIST     steady blocks of: defaults, all (the gate and every pedal on); default both
//   --rounds N         split each measurement into N rounds taken in turn with the others (default 6)
//   --cpu N            pin the measuring thread to core N (the tuner's thread is let loose again)
// Prints Markdown tables. Figures: CPU seconds per second of audio (the share of one core) and the 99th-percentile
// block time against the block period.

#include "BenchSetup.h"
#include "BlockTimer.h"
#include "GuitarSignal.h"
#include "PedalBoard.h"

#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::bench
{
namespace
{
// The amp model measured (the default choice) and the one the switch measurement alternates with. Both carry the
// same capture, so a switch costs what any switch between two such models costs.
constexpr int measuredAmpModel = 0;
constexpr int otherAmpModel = 1;
constexpr double warmUpSeconds = 1.0;

struct Options
{
    double seconds = 60.0;
    std::vector<double> rates { 44100.0, 48000.0 };
    std::vector<int> blocks { 64, 128, 512, 2048 };
    std::vector<std::string> sections { "steady", "pedals", "switch", "meters", "tuner" };
    std::vector<std::string> configs { "defaults", "all" };
    int cpu = -1;
    int rounds = 6;

    bool wants(const std::string& section) const
    {
        return std::find(sections.begin(), sections.end(), section) != sections.end();
    }

    std::vector<Configuration> steadyConfigurations() const
    {
        std::vector<Configuration> list;
        if (std::find(configs.begin(), configs.end(), "defaults") != configs.end())
            list.push_back(defaultsConfiguration());
        if (std::find(configs.begin(), configs.end(), "all") != configs.end())
            list.push_back(everyPedalConfiguration());
        return list;
    }
};

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("missing value after " + flag);
        const std::string value = argv[++i];
        if (flag == "--seconds")
            o.seconds = std::stod(value);
        else if (flag == "--rates")
        {
            o.rates.clear();
            for (const auto& r : splitList(value))
                o.rates.push_back(std::stod(r));
        }
        else if (flag == "--blocks")
        {
            o.blocks.clear();
            for (const auto& b : splitList(value))
                o.blocks.push_back(std::stoi(b));
        }
        else if (flag == "--sections")
            o.sections = splitList(value);
        else if (flag == "--configs")
            o.configs = splitList(value);
        else if (flag == "--rounds")
            o.rounds = std::max(1, std::stoi(value));
        else if (flag == "--cpu")
            o.cpu = std::stoi(value);
        else
            throw std::runtime_error("unknown option " + flag);
    }
    return o;
}

std::string rateLabel(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g kHz", rate / 1000.0);
    return text;
}

// A processor as a host starts it: the configuration's switches on, prepared, the input live.
std::unique_ptr<VeltraneAudioProcessor> startProcessor(const Configuration& configuration, double rate, int block)
{
    auto p = std::make_unique<VeltraneAudioProcessor>();
    p->setPlayConfigDetails(2, 2, rate, block);
    apply(*p, configuration);
    p->prepareToPlay(rate, block);
    p->inputMute.muted = false; // the header's mute button, released
    return p;
}

struct Player
{
    Player(VeltraneAudioProcessor& processor, double rate, int block)
        : p(processor), signal(rate), buffer(2, block), blockSize(block)
    {
    }

    void nextInput() noexcept { signal.fill(buffer.getWritePointer(0), buffer.getWritePointer(1), blockSize); }
    void process() { p.processBlock(buffer, midi); }
    void play(double seconds, double rate)
    {
        const int count = static_cast<int>(seconds * rate / blockSize);
        for (int k = 0; k < count; ++k)
        {
            nextInput();
            process();
        }
    }

    VeltraneAudioProcessor& p;
    GuitarSignal signal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int blockSize;
};

int blockCount(double seconds, double rate, int block)
{
    return std::max(1, static_cast<int>(seconds * rate / block));
}

struct Case
{
    Configuration configuration;
    double rate;
    int block;
};

struct SteadyResult
{
    BlockStats stats;
    float outputPeakDb = 0.0f;
    float outputLufs = 0.0f;
    std::uint64_t outputHash = 0; // of the first round's measured output: a faster build must play the same bits
};

// FNV-1a over the samples' bytes.
std::uint64_t hashSamples(std::uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.getReadPointer(ch));
        for (std::size_t i = 0; i < static_cast<std::size_t>(buffer.getNumSamples()) * sizeof(float); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}

// Measures every case for `seconds` of audio in all, split into rounds that take the cases in turn, so a burst of
// other work on the machine spreads over all cases instead of spoiling one. Each round starts a fresh processor.
std::vector<SteadyResult> measure(const std::vector<Case>& cases, double seconds, int rounds)
{
    std::vector<BlockTimer> timers;
    for (const auto& c : cases)
        timers.emplace_back(c.rate, c.block, blockCount(seconds, c.rate, c.block) + rounds);
    std::vector<SteadyResult> results(cases.size());

    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            auto p = startProcessor(c.configuration, c.rate, c.block);
            Player player(*p, c.rate, c.block);
            player.play(warmUpSeconds, c.rate);
            const int count = blockCount(seconds / rounds, c.rate, c.block);
            std::uint64_t hash = 14695981039346656037ULL;
            for (int k = 0; k < count; ++k)
            {
                player.nextInput();
                timers[i].begin();
                player.process();
                timers[i].end();
                if (round == 0)
                    hash = hashSamples(hash, player.buffer);
            }
            if (round == 0)
                results[i].outputHash = hash;
            timers[i].endRound();
            const auto meters = p->meterValues.snapshot();
            results[i].outputPeakDb = meters.peakLeftDb;
            results[i].outputLufs = meters.loudnessLufs;
        }

    for (std::size_t i = 0; i < cases.size(); ++i)
        results[i].stats = timers[i].stats();
    return results;
}

void steadySection(const Options& o)
{
    std::printf("\n## Steady blocks, %g s of audio each in %d rounds\n\n", o.seconds, o.rounds);
    std::printf("| configuration | rate | block | CPU s / s audio | rounds low..high | mean µs | p99 µs | p99 CPU µs | "
                "period µs | p99 / period | max µs | out peak dB | out LUFS | output hash |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    std::vector<Case> cases;
    for (const auto& configuration : o.steadyConfigurations())
        for (double rate : o.rates)
            for (int block : o.blocks)
                cases.push_back({ configuration, rate, block });
    const auto results = measure(cases, o.seconds, o.rounds);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& s = results[i].stats;
        std::printf("| %s | %s | %d | %.4f | %.4f..%.4f | %.1f | %.1f | %.1f | %.1f | %.3f | %.1f | %.1f | %.1f | "
                    "%016llx |\n",
                    cases[i].configuration.name.c_str(), rateLabel(cases[i].rate).c_str(), cases[i].block,
                    s.cpuSecondsPerAudioSecond, s.lowestRoundCpu, s.highestRoundCpu, s.meanMicroseconds,
                    s.p99Microseconds, s.p99CpuMicroseconds, s.periodMicroseconds,
                    s.p99Microseconds / s.periodMicroseconds, s.maxMicroseconds, results[i].outputPeakDb,
                    results[i].outputLufs, static_cast<unsigned long long>(results[i].outputHash));
    }
    std::fflush(stdout);
}

// One row per pedal alone: its share of a core at every rate and block size; at 48 kHz / 128 (or the first rate and
// block given) also the least disturbed round and the increment over the defaults between such rounds, which other
// work on the machine spoils least, and the p99 against the period.
void pedalsSection(const Options& o)
{
    std::printf("\n## Each pedal alone, CPU s / s audio, %g s of audio each in %d rounds\n\n", o.seconds, o.rounds);
    const double refRate = std::find(o.rates.begin(), o.rates.end(), 48000.0) != o.rates.end() ? 48000.0 : o.rates[0];
    const int refBlock = std::find(o.blocks.begin(), o.blocks.end(), 128) != o.blocks.end() ? 128 : o.blocks[0];

    auto configurations = singlePedalConfigurations();
    configurations.insert(configurations.begin(), defaultsConfiguration());
    std::vector<Case> cases;
    for (const auto& configuration : configurations)
        for (double rate : o.rates)
            for (int block : o.blocks)
                cases.push_back({ configuration, rate, block });
    const auto results = measure(cases, o.seconds, o.rounds);

    const std::string ref = rateLabel(refRate) + " / " + std::to_string(refBlock);
    std::printf("| configuration |");
    for (double rate : o.rates)
        for (int block : o.blocks)
            std::printf(" %s / %d |", rateLabel(rate).c_str(), block);
    std::printf(" lowest round at %s | + over defaults, lowest rounds | p99 / period there |\n|---|", ref.c_str());
    for (std::size_t i = 0; i < o.rates.size() * o.blocks.size() + 3; ++i)
        std::printf("---|");
    std::printf("\n");

    double baseline = 0.0;
    std::size_t i = 0;
    for (const auto& configuration : configurations)
    {
        std::printf("| %s |", configuration.name.c_str());
        double lowest = 0.0, p99Ratio = 0.0;
        for (double rate : o.rates)
            for (int block : o.blocks)
            {
                const auto& s = results[i++].stats;
                std::printf(" %.4f |", s.cpuSecondsPerAudioSecond);
                if (rate == refRate && block == refBlock)
                {
                    lowest = s.lowestRoundCpu;
                    p99Ratio = s.p99Microseconds / s.periodMicroseconds;
                }
            }
        if (configuration.switchesOn.empty())
            baseline = lowest;
        std::printf(" %.4f | %+.4f | %.3f |\n", lowest, lowest - baseline, p99Ratio);
    }
    std::fflush(stdout);
}

// The block that brings a new amp model rebuilds the engine: every module again, two model files read and built.
void switchSection(const Options& o)
{
    constexpr int switches = 8;
    std::printf("\n## Amp-model switch (the block that brings it), %d switches each\n\n", switches);
    std::printf("| configuration | rate | block | median ms | max ms | period ms | median / period | "
                "slowest of the next 16 blocks / period |\n|---|---|---|---|---|---|---|---|\n");
    for (const auto& configuration : o.steadyConfigurations())
        for (double rate : o.rates)
            for (int block : o.blocks)
            {
                auto p = startProcessor(configuration, rate, block);
                Player player(*p, rate, block);
                player.play(0.5, rate);
                auto* model = dynamic_cast<juce::RangedAudioParameter*>(p->parameters.getParameter(param::ampModel));
                std::vector<std::int64_t> times;
                std::int64_t slowestAfter = 0;
                for (int s = 0; s < switches; ++s)
                {
                    const int next = s % 2 == 0 ? otherAmpModel : measuredAmpModel;
                    model->setValueNotifyingHost(model->convertTo0to1(static_cast<float>(next)));
                    player.nextInput();
                    const auto start = wallNanoseconds();
                    player.process();
                    times.push_back(wallNanoseconds() - start);
                    for (int k = 0; k < 16; ++k)
                    {
                        player.nextInput();
                        const auto t0 = wallNanoseconds();
                        player.process();
                        slowestAfter = std::max(slowestAfter, wallNanoseconds() - t0);
                    }
                    player.play(0.2, rate);
                }
                const double periodMs = 1000.0 * block / rate;
                const double median = percentile(times, 0.5) * 1.0e-6;
                const double worst = static_cast<double>(*std::max_element(times.begin(), times.end())) * 1.0e-6;
                std::printf("| %s | %s | %d | %.2f | %.2f | %.3f | %.1f | %.3f |\n", configuration.name.c_str(),
                            rateLabel(rate).c_str(), block, median, worst, periodMs, median / periodMs,
                            static_cast<double>(slowestAfter) * 1.0e-6 / periodMs);
                std::fflush(stdout);
            }
}

// The meters and the spectrum alone, on a guitar-level signal, through the processor's own meter object.
void metersSection(const Options& o)
{
    std::printf("\n## Output meters and spectrum alone, %g s of audio each\n\n", o.seconds);
    std::printf("| rate | block | CPU s / s audio | p99 µs | period µs | p99 / period |\n|---|---|---|---|---|---|\n");
    for (double rate : o.rates)
        for (int block : o.blocks)
        {
            auto p = startProcessor(defaultsConfiguration(), rate, block);
            GuitarSignal signal(rate);
            std::vector<float> left(static_cast<std::size_t>(block)), right(left);
            const int count = blockCount(o.seconds, rate, block);
            BlockTimer timer(rate, block, count);
            for (int k = 0; k < count; ++k)
            {
                signal.fill(left.data(), right.data(), block);
                timer.begin();
                p->meters.update(left.data(), right.data(), block);
                timer.end();
            }
            const auto s = timer.stats();
            std::printf("| %s | %d | %.5f | %.2f | %.1f | %.4f |\n", rateLabel(rate).c_str(), block,
                        s.cpuSecondsPerAudioSecond, s.p99Microseconds, s.periodMicroseconds,
                        s.p99Microseconds / s.periodMicroseconds);
            std::fflush(stdout);
        }
}

std::int64_t threadCpuNanoseconds(pthread_t thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec t {};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The tuner listening: the audio thread's extra cost (the ring feed) and the detector thread's analysis. Blocks are
// paced at real time so the detector sees the input as fast as a device delivers it.
void tunerSection(const Options& o, const cpu_set_t* looseMask)
{
    const double rate = 48000.0;
    const int block = 128;
    const double seconds = std::min(o.seconds, 20.0);
    std::printf("\n## Tuner listening, %g kHz / %d, %g s paced at real time, defaults\n\n", rate / 1000.0, block,
                seconds);
    std::printf("| tuner | processBlock CPU s / s audio | p99 µs | detector thread CPU s / s audio | results "
                "published | pitch found in last |\n|---|---|---|---|---|---|\n");
    for (bool listening : { false, true })
    {
        auto p = startProcessor(defaultsConfiguration(), rate, block);
        Player player(*p, rate, block);
        player.play(warmUpSeconds, rate);
        std::int64_t detectorStart = 0;
        pthread_t detector {};
        if (listening)
        {
            p->pitchDetector.start();
            while (p->pitchDetector.getThreadId() == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            detector = reinterpret_cast<pthread_t>(p->pitchDetector.getThreadId());
            if (looseMask != nullptr)
                pthread_setaffinity_np(detector, sizeof(cpu_set_t), looseMask);
            detectorStart = threadCpuNanoseconds(detector);
        }
        const int firstSequence = p->pitchDetector.getLatest().sequence;

        const int count = blockCount(seconds, rate, block);
        BlockTimer timer(rate, block, count);
        const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1.0e9 * block / rate));
        auto deadline = std::chrono::steady_clock::now();
        for (int k = 0; k < count; ++k)
        {
            player.nextInput();
            timer.begin();
            player.process();
            timer.end();
            deadline += period;
            std::this_thread::sleep_until(deadline);
        }
        const auto s = timer.stats();
        const double detectorCpu =
            listening ? static_cast<double>(threadCpuNanoseconds(detector) - detectorStart) * 1.0e-9 / s.audioSeconds
                      : 0.0;
        const auto latest = p->pitchDetector.getLatest();
        std::printf("| %s | %.5f | %.1f | %.5f | %d | %s |\n", listening ? "listening" : "closed",
                    s.cpuSecondsPerAudioSecond, s.p99Microseconds, detectorCpu, latest.sequence - firstSequence,
                    latest.hasPitch ? "yes" : "no");
        std::fflush(stdout);
        if (listening)
            p->pitchDetector.stop();
    }
}

// Other work on the machine shows in every figure; the header and the footer say how much there was.
std::string loadAverage()
{
    std::string text = juce::File("/proc/loadavg").loadFileAsString().toStdString();
    const auto cut = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
    return cut == std::string::npos ? text : text.substr(0, cut);
}

int run(int argc, char** argv)
{
    const Options o = parseOptions(argc, argv);
    const int models[] = { measuredAmpModel, otherAmpModel };
    const auto home = prepareEnvironment(models, 2);
    juce::ScopedJuceInitialiser_GUI juce;

    cpu_set_t loose;
    CPU_ZERO(&loose);
    const bool haveMask = sched_getaffinity(0, sizeof loose, &loose) == 0;
    if (o.cpu >= 0)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(o.cpu, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0)
            std::fprintf(stderr, "cannot pin to core %d; running unpinned\n", o.cpu);
    }

    std::printf("# processBlock, amp model %d with %s, %u cores, pinned: %s, load average at start: %s\n",
                measuredAmpModel, benchModelFile, std::thread::hardware_concurrency(),
                o.cpu >= 0 ? std::to_string(o.cpu).c_str() : "no", loadAverage().c_str());
    if (o.wants("steady"))
        steadySection(o);
    if (o.wants("pedals"))
        pedalsSection(o);
    if (o.wants("switch"))
        switchSection(o);
    if (o.wants("meters"))
        metersSection(o);
    if (o.wants("tuner"))
        tunerSection(o, o.cpu >= 0 && haveMask ? &loose : nullptr);

    std::printf("\nload average at the end: %s\n", loadAverage().c_str());
    removeEnvironment(home);
    return 0;
}
} // namespace
} // namespace veltrane::bench

int main(int argc, char** argv)
{
    try
    {
        return veltrane::bench::run(argc, argv);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "processor_bench: %s\n", e.what());
        return 1;
    }
}
