#pragma once

// One fuzz case: load the bytes as a model file and, if they load, run a little audio through it. Shared by the
// seeded mutation test and the libFuzzer target.

#include "nam/get_dsp.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace nam_test {

// Returns true when the bytes loaded as a model.
inline bool runFuzzCase(const std::filesystem::path& scratchFile, const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(scratchFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<nam::DSP> dsp;
    try {
        dsp = nam::get_dsp(scratchFile);
    } catch (const std::runtime_error&) {
        return false;
    }
    if (!dsp)
        throw std::logic_error("get_dsp returned null");
    dsp->SetPrewarmOnReset(false);
    dsp->Reset(48000.0, 32);
    double in[100], out[100];
    for (int i = 0; i < 100; ++i)
        in[i] = (i % 7 - 3) * 0.2;
    double* ip = in;
    double* op = out;
    dsp->process(&ip, &op, 100);
    dsp->process(&op, &op, 3);
    return true;
}

} // namespace nam_test
