#pragma once

#include "BenchOptions.h"

#include <memory>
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

// The private X screen the editor section opens its windows on; null when it could not be started. Must be opened
// before the framework starts.
std::shared_ptr<void> openEditorScreen();
// The steady blocks on a pinned audio thread, without and with the editor open, in turn. looseMask, when given, is
// where the message thread and the helper threads run meanwhile.
void editorSection(const Options& o, const cpu_set_t* looseMask, bool screenOpen);
// A take being recorded, with and without the backing track and clicks, against no take, paced at real time.
void recordSection(const Options& o, const cpu_set_t* looseMask);
} // namespace veltrane::bench
