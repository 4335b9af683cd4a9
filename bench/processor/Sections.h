#pragma once

#include "BenchOptions.h"

#include <sched.h>

namespace veltrane::bench
{
// Each prints one Markdown table to standard output.

// Steady blocks of the defaults and of the gate with every pedal on, at every rate and block size.
void steadySection(const Options& o);
// Each pedal alone, against the defaults.
void pedalsSection(const Options& o);
// The block that brings a new amp model.
void switchSection(const Options& o);
// The output meters and the spectrum alone.
void metersSection(const Options& o);
// The tuner listening, paced at real time. looseMask, when given, is where the detector thread may run.
void tunerSection(const Options& o, const cpu_set_t* looseMask);
} // namespace veltrane::bench
