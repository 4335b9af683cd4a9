// The editor's cost at rest: message-thread CPU per second with the editor open at 1520 x 800 in a real window on a
// private Xvfb screen while a stand-in audio thread keeps the meter values moving, that CPU per paint pass of the
// window, and the cost of one frame (the whole editor painted into an image, and one full repaint of the real window).
//
//   editor_idle_bench [seconds]   (default 10)
#include "PrivateScreen.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include <JuceHeader.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace veltrane;

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Publishes meter values the way the audio thread does, once per 512-sample block at 44.1 kHz.
class MeterMover
{
public:
    explicit MeterMover(MeterValues& target)
        : thread([this, &target] {
              double phase = 0.0;
              while (!stop.load())
              {
                  phase += 0.05;
                  const auto level = (float) (-30.0 + 24.0 * std::sin(phase));
                  target.peakLeftDb.store(level + 6.0f);
                  target.rmsLeftDb.store(level);
                  target.crestDb.store(6.0f + (float) std::sin(phase * 0.7));
                  target.loudnessLufs.store(level - 3.0f);
                  target.spectralCentroidHz.store((float) (1500.0 + 500.0 * std::sin(phase * 0.3)));
                  target.secondHarmonicDb.store((float) (-40.0 + 5.0 * std::sin(phase * 1.3)));
                  std::this_thread::sleep_for(std::chrono::microseconds(11610));
              }
          })
    {
    }
    ~MeterMover()
    {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Counts the paints of the window it sits in; a 1 px child, so it is part of every full repaint.
class PaintCounter : public juce::Component
{
public:
    void paint(juce::Graphics&) override { ++count; }
    int count = 0;
};

struct Stats
{
    double medianMs, meanMs;
};

template <typename F>
Stats timeRuns(int runs, F&& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        run();
        ms.push_back(1000.0 * juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start));
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0.0;
    for (double v : ms)
        sum += v;
    return { ms[ms.size() / 2], sum / (double) ms.size() };
}

// Message-thread CPU, in ms per second of wall time, while the framework's loop runs undisturbed. `onStart`, when
// given, runs once the loop has settled, just before the measured time.
double loopCostMsPerSecond(double seconds, const std::function<void()>& onStart = {})
{
    testing::runMessageLoopFor(500); // settle first
    if (onStart)
        onStart();
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    testing::runMessageLoopFor((int) (seconds * 1000.0));
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return 1000.0 * cpu / wall;
}

void report(const char* what, double msPerSecond)
{
    std::printf("%-52s %7.3f ms message-thread CPU per second = %6.3f %% of one core\n", what, msPerSecond,
                msPerSecond / 10.0);
}

// Both frame costs at the window's size: the whole editor painted into an image, and full repaints of the real
// window through the framework's X11 path.
void reportFrames(juce::AudioProcessorEditor& editor)
{
    juce::Image frame(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto image = timeRuns(100, [&] {
        juce::Graphics g(frame);
        editor.paintEntireComponent(g, true);
    });
    std::printf("one frame, whole editor into an image at %d x %d: median %.3f ms, mean %.3f ms\n", editor.getWidth(),
                editor.getHeight(), image.medianMs, image.meanMs);

    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return;
    PaintCounter counter;
    editor.addAndMakeVisible(counter);
    counter.setBounds(0, 0, 1, 1);
    std::vector<double> ms;
    for (int i = 0; i < 300 && ms.size() < 100; ++i)
    {
        editor.repaint();
        const int before = counter.count;
        const auto start = juce::Time::getHighResolutionTicks();
        peer->performAnyPendingRepaintsNow();
        const auto ticks = juce::Time::getHighResolutionTicks() - start;
        // A frame still on its way to the server defers the paint; only frames really painted count.
        if (counter.count > before)
            ms.push_back(1000.0 * juce::Time::highResolutionTicksToSeconds(ticks));
        testing::runMessageLoopFor(20);
    }
    editor.removeChildComponent(&counter);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty())
        std::printf("one frame, full repaint of the real window at %d x %d: median %.3f ms over %d frames\n",
                    editor.getWidth(), editor.getHeight(), ms[ms.size() / 2], (int) ms.size());
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    testing::VirtualDisplay display(1920, 1080);
    if (!bench::enterPrivateScreen(display))
        return 1;
    juce::ScopedJuceInitialiser_GUI gui;
    {
        VeltraneAudioProcessor processor;
        MeterMover mover(processor.meterValues);
        std::printf("over %.0f s each, on a private Xvfb screen of 1920 x 1080\n", seconds);

        report("no window, meters moving:", loopCostMsPerSecond(seconds));
        {
            // What any framework window costs at rest, before the editor adds its own share.
            juce::Component empty;
            empty.setSize(1520, 800);
            empty.addToDesktop(0);
            empty.setVisible(true);
            report("an empty framework window at 1520 x 800:", loopCostMsPerSecond(seconds));
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        editor->setSize(1520, 800);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        testing::runMessageLoopFor(1000); // mapped, first paint done
        PaintCounter corner, middle, anyArea;
        editor->addAndMakeVisible(corner);
        editor->addAndMakeVisible(middle);
        corner.setBounds(0, 0, 1, 1);
        middle.setBounds(760, 400, 1, 1);
        // Transparent over the whole window: painted once in every paint pass, whatever part of the window it covers.
        anyArea.setInterceptsMouseClicks(false, false);
        editor->addAndMakeVisible(anyArea);
        anyArea.setBounds(editor->getLocalBounds());
        int paintsBefore = 0, passesBefore = 0;
        const double msPerSecond = loopCostMsPerSecond(seconds, [&] {
            paintsBefore = corner.count + middle.count;
            passesBefore = anyArea.count;
        });
        report("the editor at 1520 x 800, meters moving:", msPerSecond);
        std::printf("full-window repaints while idle: %d\n", corner.count + middle.count - paintsBefore);
        const int passes = anyArea.count - passesBefore;
        std::printf("paint passes of any area: %d in %.0f s = %.1f per second; message-thread CPU per pass: %.3f ms\n",
                    passes, seconds, passes / seconds, passes > 0 ? msPerSecond * seconds / passes : 0.0);
        editor->removeChildComponent(&corner);
        editor->removeChildComponent(&middle);
        editor->removeChildComponent(&anyArea);

        reportFrames(*editor);
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }
    return 0;
}
