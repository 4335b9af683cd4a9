// nam_bench MODEL [--seconds S] [--runs R]
// Load time (wall, median of R loads) and real-time factor: thread CPU seconds per second of audio at 48 kHz,
// one thread, median of R runs, for blocks of 64, 128 and 512 frames. Lower is better; 1.0 is a whole core.

#include "nam/get_dsp.h"
#include "test_signal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace {

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: nam_bench MODEL [--seconds S] [--runs R]\n");
        return 2;
    }
    double seconds = 10.0;
    int runs = 7;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    try {
        constexpr double kRate = 48000.0;
        std::vector<double> loads;
        std::unique_ptr<nam::DSP> model;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            model = nam::get_dsp(argv[1]);
            const auto t1 = std::chrono::steady_clock::now();
            loads.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf("model %s\n", argv[1]);
        std::printf("load %.3f ms (median of %d, min %.3f)\n", median(loads), runs,
                    *std::min_element(loads.begin(), loads.end()));

        const double r0 = threadSeconds();
        model->Reset(kRate, 64);
        std::printf("first Reset(48000, 64) %.3f ms CPU (prewarm %ld samples)\n", (threadSeconds() - r0) * 1e3,
                    model->GetPrewarmSamples());

        const std::vector<double> signal = nam_bench::testSignal(kRate, seconds);
        std::vector<double> out(signal.size());
        for (int block : {64, 128, 512}) {
            std::vector<double> rtf;
            for (int r = 0; r < runs; ++r) {
                model->Reset(kRate, block);
                const double t0 = threadSeconds();
                for (std::size_t pos = 0; pos < signal.size(); pos += static_cast<std::size_t>(block)) {
                    const int n = static_cast<int>(std::min<std::size_t>(block, signal.size() - pos));
                    double* ip = const_cast<double*>(signal.data()) + pos;
                    double* op = out.data() + pos;
                    model->process(&ip, &op, n);
                }
                rtf.push_back((threadSeconds() - t0) / seconds);
            }
            std::printf("block %4d  RTF %.4f (min %.4f)\n", block, median(rtf), *std::min_element(rtf.begin(), rtf.end()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nam_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
