#include "AudioThread.h"
#include "Sections.h"
#include "ThreadCpu.h"

#include "support/MessagePump.h"

#if defined(VELTRANE_BENCH_EDITOR)
#include "PrivateScreen.h"
#include "support/VirtualDisplay.h"
#endif

#include <JuceHeader.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace veltrane::bench
{
std::shared_ptr<void> openEditorScreen()
{
#if defined(VELTRANE_BENCH_EDITOR)
    auto display = std::make_shared<testing::VirtualDisplay>(1920, 1080);
    if (!enterPrivateScreen(*display))
        return {};
    return display;
#else
    return {};
#endif
}

namespace
{
constexpr int editorWidth = 1520, editorHeight = 800;

struct EditorRun
{
    BlockStats stats;
    double messageCpuPerSecond = 0.0; // message-thread CPU s per wall second while the audio ran
};

// One round of one case: a fresh processor, its editor open in a real window when asked, the blocks timed on the
// pinned audio thread while the message thread runs the framework's loop (the editor's timers and paints).
EditorRun runCase(const Case& c, bool withEditor, bool paced, int cpu, double seconds)
{
    auto p = startProcessor(c.configuration, c.rate, c.block);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (withEditor)
    {
        editor.reset(p->createEditorIfNeeded());
        editor->setSize(editorWidth, editorHeight);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    testing::runMessageLoopFor(1000); // mapped and painted once; the same wait without it

    Player player(*p, c.rate, c.block);
    const int count = blockCount(seconds, c.rate, c.block);
    BlockTimer timer(c.rate, c.block, count);
    const auto messageCpuStart = threadCpuNanoseconds();
    const auto wallStart = wallNanoseconds();
    runAsAudioThread(cpu, [&] {
        player.play(warmUpSeconds, c.rate);
        if (paced)
        {
            playPaced(player, timer, c.rate, count);
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            player.nextInput();
            timer.begin();
            player.process();
            timer.end();
        }
    });
    const double wall = static_cast<double>(wallNanoseconds() - wallStart);
    EditorRun run { timer.stats(), static_cast<double>(threadCpuNanoseconds() - messageCpuStart) / wall };

    if (editor != nullptr)
    {
        p->editorBeingDeleted(editor.get());
        editor.reset();
    }
    return run;
}

void printRow(const Case& c, const char* editor, const RoundFigures& f, const Spread& message, const char* verdict)
{
    const auto cpu = f.cpu(), p99 = f.p99(), p99Cpu = f.p99Cpu();
    const double period = f.rounds.empty() ? 0.0 : f.rounds.front().periodMicroseconds;
    std::printf("| %s | %s | %d | %s | %.4f | %.4f..%.4f | %.1f | %.1f..%.1f | %.1f | %.3f | %.1f | %.4f..%.4f | %s |\n",
                c.configuration.name.c_str(), rateLabel(c.rate).c_str(), c.block, editor, cpu.median, cpu.low,
                cpu.high, p99.median, p99.low, p99.high, p99Cpu.median, p99.median / period, f.max(), message.low,
                message.high, verdict);
}

// Each case measured without and with the editor, in turn, round after round; one table row for each.
void editorTable(const std::vector<Case>& cases, bool paced, double roundSeconds, const Options& o)
{
    std::vector<RoundFigures> without(cases.size()), with(cases.size());
    std::vector<std::vector<double>> messageWithout(cases.size()), messageWith(cases.size());
    for (int round = 0; round < o.rounds; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i)
            for (int turn = 0; turn < 2; ++turn)
            {
                const bool withEditor = (turn + round + static_cast<int>(i)) % 2 == 1; // who goes first alternates
                const auto run = runCase(cases[i], withEditor, paced, o.cpu, roundSeconds);
                (withEditor ? with : without)[i].rounds.push_back(run.stats);
                (withEditor ? messageWith : messageWithout)[i].push_back(run.messageCpuPerSecond);
            }

    std::printf("| configuration | rate | block | editor | CPU s / s audio | rounds low..high | p99 µs | rounds "
                "low..high | p99 CPU µs | p99 / period | max µs | message thread CPU s / s | CPU and p99 apart? |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const bool cpuApart = with[i].cpu().apartFrom(without[i].cpu());
        const bool p99Apart = with[i].p99().apartFrom(without[i].p99());
        const char* verdict = cpuApart && p99Apart ? "both apart"
                              : cpuApart           ? "CPU apart"
                              : p99Apart           ? "p99 apart"
                                                   : "within noise";
        printRow(cases[i], "closed", without[i], spreadOf(messageWithout[i]), "");
        printRow(cases[i], "open", with[i], spreadOf(messageWith[i]), verdict);
    }
    std::fflush(stdout);
}
} // namespace

// The steady blocks again, each case measured without and with the editor open, in turn, on a pinned audio thread.
void editorSection(const Options& o, const cpu_set_t* looseMask, bool screenOpen)
{
    std::printf("\n## Steady blocks without and with the editor open, %g s of audio each in %d rounds, audio thread "
                "on core %d\n\n",
                o.seconds, o.rounds, o.cpu);
    if (!screenOpen)
    {
        std::printf("no private X screen: the editor section needs Xvfb and a build with X11\n");
        return;
    }
    // The message thread and every helper thread run loose; only the audio thread takes the pinned core.
    if (looseMask != nullptr)
        pinCurrentThread(*looseMask);

    std::vector<Case> cases;
    for (const auto& configuration : o.steadyConfigurations())
        for (double rate : o.rates)
            for (int block : o.blocks)
                cases.push_back({ configuration, rate, block });
    editorTable(cases, false, o.seconds / o.rounds, o);

    // As a device drives it: each block on its deadline, the editor painting in between.
    const double rate = referenceRate(o);
    const int block = referenceBlock(o);
    const double pacedSeconds = std::min(10.0, o.seconds / o.rounds);
    std::printf("\n%s / %d paced at real time, %g s per round in %d rounds:\n\n", rateLabel(rate).c_str(), block,
                pacedSeconds, o.rounds);
    std::vector<Case> paced;
    for (const auto& configuration : o.steadyConfigurations())
        paced.push_back({ configuration, rate, block });
    editorTable(paced, true, pacedSeconds, o);
    std::fflush(stdout);
    if (looseMask != nullptr && o.cpu >= 0)
        pinCurrentThread(singleCore(o.cpu));
}
} // namespace veltrane::bench
