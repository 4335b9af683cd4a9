#include "AudioThread.h"
#include "ProcessorRun.h"
#include "Sections.h"

#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace veltrane::bench
{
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

namespace
{
// CPU time of another thread of this process, or -1 when it cannot be read.
std::int64_t threadCpuNanoseconds(pthread_t thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec t {};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
} // namespace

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
        playPaced(player, timer, rate, count);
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
} // namespace veltrane::bench
