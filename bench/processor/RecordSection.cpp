#include "AudioThread.h"
#include "Sections.h"
#include "ThreadCpu.h"

#include "recording/TakeLibrary.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace veltrane::bench
{
namespace
{
constexpr double backingRate = 44100.0; // a file at another rate than the device's, so the resampler runs too
constexpr double backingSeconds = 60.0;

struct Variant
{
    const char* name;
    bool take;
    bool backingAndClicks;
};
constexpr Variant variants[] = { { "no take", false, false },
                                 { "take", true, false },
                                 { "take, backing and clicks", true, true } };

struct RecordRun
{
    BlockStats audio;
    double takeThreads = 0.0, backingThreads = 0.0, messageThread = 0.0, otherThreads = 0.0; // CPU s / s of take
    double takeSystemShare = 0.0; // of the take's threads' time, what the kernel spent writing and syncing
    juce::int64 recordedSamples = 0, droppedSamples = 0;
};

// A backing track as the service delivers one: a stereo WAV of the guitar phrase, in the temporary HOME.
juce::File writeBackingTrack()
{
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("backing.wav");
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), backingRate, 2, 16, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    GuitarSignal signal(backingRate);
    juce::AudioBuffer<float> buffer(2, 4096);
    for (int done = 0; done < static_cast<int>(backingSeconds * backingRate); done += buffer.getNumSamples())
    {
        signal.fill(buffer.getWritePointer(0), buffer.getWritePointer(1), buffer.getNumSamples());
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }
    return file;
}

RecordRun runVariant(const Variant& v, const juce::File& backing, double rate, int block, int cpu, double seconds)
{
    auto p = startProcessor(defaultsConfiguration(), rate, block);
    Player player(*p, rate, block);
    player.play(warmUpSeconds, rate);
    const auto atStart = processThreads();
    if (v.backingAndClicks && !p->backingPlayer.setFile(backing.getFullPathName()))
        throw std::runtime_error("backing track not loaded");
    const auto beforeTake = processThreads();
    if (v.take)
    {
        TakeOptions options;
        options.title = "Bench take";
        options.withBacking = v.backingAndClicks;
        options.click = v.backingAndClicks;
        options.grid.clickDuringTake = true;
        const auto started = p->startTake(options);
        if (!started.wasOk())
            throw std::runtime_error("take not started: " + started.getErrorMessage().toStdString());
    }
    testing::pumpPendingMessages(); // the recording report
    const auto afterTake = processThreads();
    const auto backingThreads = v.backingAndClicks ? bornBetween(atStart, beforeTake) : std::vector<int> {};
    const auto takeThreads = v.take ? bornBetween(beforeTake, afterTake) : std::vector<int> {};

    const int count = blockCount(seconds, rate, block);
    BlockTimer timer(rate, block, count);
    std::vector<ThreadTime> before, after;
    int audioTid = 0;
    const int messageTid = currentTid();
    runAsAudioThread(cpu, [&] {
        audioTid = currentTid();
        before = processThreads();
        playPaced(player, timer, rate, count);
        after = processThreads();
    });

    RecordRun run;
    run.audio = timer.stats();
    const double perTake = 1.0e-9 / run.audio.audioSeconds;
    run.takeThreads = static_cast<double>(cpuUsed(before, after, takeThreads)) * perTake;
    run.takeSystemShare = systemShare(before, after, takeThreads);
    run.backingThreads = static_cast<double>(cpuUsed(before, after, backingThreads)) * perTake;
    run.messageThread = static_cast<double>(cpuUsed(before, after, { messageTid })) * perTake;
    auto known = takeThreads;
    known.insert(known.end(), backingThreads.begin(), backingThreads.end());
    known.push_back(messageTid);
    known.push_back(audioTid);
    run.otherThreads = static_cast<double>(cpuUsed(before, after, known, true)) * perTake;
    run.recordedSamples = p->takeRecorder.getRecordedSamples();
    run.droppedSamples = p->takeRecorder.getDroppedSamples();

    if (v.take)
    {
        p->takeRecorder.stop(false, {});
        testing::pumpMessagesUntil([&] { return p->takeRecorder.getState() != recording::RecState::saving; });
    }
    p.reset();
    recording::takesRoot().deleteRecursively(); // the stems are not kept
    return run;
}

void printSpread(const Spread& s, int decimals)
{
    std::printf(" %.*f (%.*f..%.*f) |", decimals, s.median, decimals, s.low, decimals, s.high);
}
} // namespace

// A take being recorded, paced at real time: the audio thread's block times while the take's writer thread drains
// the stems to disk, and the CPU time of every other thread per second of take, against the same without a take.
void recordSection(const Options& o, const cpu_set_t* looseMask)
{
    const double rate = referenceRate(o);
    const int block = referenceBlock(o);
    const double roundSeconds = std::max(2.0, o.seconds / o.rounds);
    std::printf("\n## A take being recorded, %s / %d, defaults, %g s paced at real time per round in %d rounds, audio "
                "thread on core %d\n\n",
                rateLabel(rate).c_str(), block, roundSeconds, o.rounds, o.cpu);
    if (looseMask != nullptr)
        pinCurrentThread(*looseMask);
    recording::takesRoot();
    const auto backing = writeBackingTrack();

    std::vector<std::vector<RecordRun>> runs(std::size(variants));
    for (int round = 0; round < o.rounds; ++round)
        for (std::size_t turn = 0; turn < std::size(variants); ++turn)
        {
            const std::size_t i = (turn + static_cast<std::size_t>(round)) % std::size(variants);
            runs[i].push_back(runVariant(variants[i], backing, rate, block, o.cpu, roundSeconds));
        }

    std::printf("Audio thread, median (rounds low..high):\n\n| variant | processBlock CPU s / s audio | p99 µs | "
                "p99 / period | max µs |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < std::size(variants); ++i)
    {
        RoundFigures f;
        std::vector<double> maxima;
        for (const auto& r : runs[i])
        {
            f.rounds.push_back(r.audio);
            maxima.push_back(r.audio.maxMicroseconds);
        }
        const double period = f.rounds.front().periodMicroseconds;
        const auto p99 = f.p99();
        std::printf("| %s |", variants[i].name);
        printSpread(f.cpu(), 4);
        printSpread(p99, 1);
        printSpread({ p99.low / period, p99.median / period, p99.high / period }, 3);
        printSpread(spreadOf(maxima), 1);
        std::printf("\n");
    }

    std::printf("\nOther threads, CPU s per s of take, median (rounds low..high); the stems' closing after the take "
                "is not counted:\n\n| variant | take's writer thread | its system-call share | backing reader thread | "
                "message thread | all other threads | samples recorded / dropped (all rounds) |\n"
                "|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < std::size(variants); ++i)
    {
        std::printf("| %s |", variants[i].name);
        printSpread(spreadOf(runs[i], &RecordRun::takeThreads), 5);
        printSpread(spreadOf(runs[i], &RecordRun::takeSystemShare), 2);
        printSpread(spreadOf(runs[i], &RecordRun::backingThreads), 5);
        printSpread(spreadOf(runs[i], &RecordRun::messageThread), 5);
        printSpread(spreadOf(runs[i], &RecordRun::otherThreads), 5);
        juce::int64 recorded = 0, dropped = 0;
        for (const auto& r : runs[i])
        {
            recorded += r.recordedSamples;
            dropped += r.droppedSamples;
        }
        std::printf(" %lld / %lld |\n", static_cast<long long>(recorded), static_cast<long long>(dropped));
    }
    std::fflush(stdout);
    backing.deleteFile();
    if (looseMask != nullptr && o.cpu >= 0)
        pinCurrentThread(singleCore(o.cpu));
}
} // namespace veltrane::bench
