// The whole processBlock, as a host drives it, with the example WaveNet capture as the current amp model.
//
// Run: build-<name>/bench/processor/processor_bench [options]
//   --seconds S        audio per measurement (default 60)
//   --rates R,R        sample rates (default 44100,48000)
//   --blocks B,B       block sizes (default 64,128,512,2048)
//   --sections LIST    any of steady,pedals,switch,meters,tuner (default all) and editor,record (only when named)
//   --configs LIST     steady blocks of: defaults, all (the gate and every pedal on); default both
//   --rounds N         split each measurement into N rounds taken in turn with the others (default 6)
//   --cpu N            pin the measuring thread to core N (the tuner's thread is let loose again; editor and record
//                      measure on an audio thread of their own on core N, the message thread and the rest run loose)
// Prints Markdown tables. Figures: CPU seconds per second of audio (the share of one core) and the 99th-percentile
// block time against the block period.

#include "BenchSetup.h"
#include "ProcessorRun.h"
#include "Sections.h"

#include <JuceHeader.h>

#include <cstdio>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace veltrane::bench
{
namespace
{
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
    const auto screen = o.wants("editor") ? openEditorScreen() : nullptr;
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
    if (o.wants("editor"))
        editorSection(o, o.cpu >= 0 && haveMask ? &loose : nullptr, screen != nullptr);
    if (o.wants("record"))
        recordSection(o, o.cpu >= 0 && haveMask ? &loose : nullptr);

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
