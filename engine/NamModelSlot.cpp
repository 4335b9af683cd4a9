#include "engine/NamModelSlot.h"

#include "nam/get_dsp.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

namespace veltrane
{
namespace
{
// Every thread that runs models has its own pair, shared by all slots it runs; grown, never shrunk, released when
// the thread ends.
struct ConversionBuffers
{
    std::vector<double> input, output;
};

thread_local ConversionBuffers conversionBuffers;
} // namespace

NamModelSlot::NamModelSlot() = default;
NamModelSlot::~NamModelSlot() = default;

int NamModelSlot::load(const std::string& newPath)
{
    lastError.clear();

    try
    {
        const auto fsPath = std::filesystem::u8path(newPath);
        if (!std::filesystem::exists(fsPath))
        {
            lastError = "file does not exist: " + newPath;
            return fileMissing;
        }

        model = nam::get_dsp(fsPath);
        if (model == nullptr)
        {
            lastError = "nam::get_dsp returned nullptr";
            path.clear();
            return loadFailed;
        }

        path = newPath;
        if (maxBlockSize > 0)
            resetModel();
        return loaded;
    }
    catch (const std::exception& e)
    {
        lastError = e.what();
    }
    catch (...)
    {
        lastError = "unknown exception loading NAM model";
    }

    model.reset();
    path.clear();
    return loadFailed;
}

void NamModelSlot::prepare(double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    if (model != nullptr)
        resetModel();
}

void NamModelSlot::resetModel() { model->Reset(sampleRate, maxBlockSize); }

void NamModelSlot::process(float* samples, int count)
{
    if (count <= 0 || model == nullptr)
        return;

    auto& buffers = conversionBuffers;
    const auto size = static_cast<std::size_t>(count);
    if (buffers.input.size() < size)
    {
        buffers.input.resize(size);
        buffers.output.resize(size);
    }

    std::copy(samples, samples + count, buffers.input.begin());

    double* input = buffers.input.data();
    double* output = buffers.output.data();
    model->process(&input, &output, count);

    std::transform(buffers.output.begin(), buffers.output.begin() + count, samples,
                   [](double x) { return static_cast<float>(x); });
}
} // namespace veltrane
