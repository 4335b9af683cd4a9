#pragma once

#include "BenchOptions.h"
#include "BlockTimer.h"
#include "ProcessorRun.h"

#include <functional>
#include <utility>
#include <vector>

namespace veltrane::bench
{
// Runs work on a thread of its own, pinned to core `cpu` (loose when negative) as a device's callback thread is,
// while the calling thread, the message thread, keeps the framework's loop running; returns when the work is done.
void runAsAudioThread(int cpu, const std::function<void()>& work);

// The one case measured where a section measures only one: 48 kHz / 128, or the first rate and block given.
double referenceRate(const Options& o);
int referenceBlock(const Options& o);

// Times `count` blocks, each started on its deadline as a device delivers them (a late block starts at once).
void playPaced(Player& player, BlockTimer& timer, double rate, int count);

// One figure over rounds measured apart from each other: its spread is the machine's noise.
struct Spread
{
    double low = 0.0, median = 0.0, high = 0.0;
    // True when the two spreads share no value: a difference beyond what the rounds themselves vary by.
    bool apartFrom(const Spread& other) const noexcept { return high < other.low || other.high < low; }
};
Spread spreadOf(std::vector<double> values);

// The spread of one field over a list of per-round results.
template <typename Item>
Spread spreadOf(const std::vector<Item>& items, double Item::*field)
{
    std::vector<double> values;
    for (const auto& item : items)
        values.push_back(item.*field);
    return spreadOf(std::move(values));
}

// The per-round figures of one measurement, each round's blocks timed by a timer of its own.
struct RoundFigures
{
    std::vector<BlockStats> rounds;
    Spread cpu() const;    // CPU s / s audio
    Spread p99() const;    // wall µs
    Spread p99Cpu() const; // thread CPU µs
    double max() const;    // slowest block of all rounds, wall µs
};
} // namespace veltrane::bench
