#pragma once

#include "PedalBoard.h"

#include <string>
#include <vector>

namespace veltrane::bench
{
// What to measure, from the command line (see ProcessorBench.cpp for the options).
struct Options
{
    double seconds = 60.0;
    std::vector<double> rates { 44100.0, 48000.0 };
    std::vector<int> blocks { 64, 128, 512, 2048 };
    std::vector<std::string> sections { "steady", "pedals", "switch", "meters", "tuner" };
    std::vector<std::string> configs { "defaults", "all" };
    int cpu = -1;
    int rounds = 6;

    bool wants(const std::string& section) const;

    std::vector<Configuration> steadyConfigurations() const;
};

// Throws std::runtime_error on an unknown option or a missing value.
Options parseOptions(int argc, char** argv);

// "48 kHz", for tables.
std::string rateLabel(double rate);
} // namespace veltrane::bench
