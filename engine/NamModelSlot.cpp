#include "engine/NamModelSlot.h"

#include "engine/NamModelFiles.h"
#include "nam/buffer_pool.h"
#include "nam/get_dsp.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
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

// Per thread that loads models: the buffers of the models it replaced and of the files it read, so a new model of
// the same shape takes memory that is already mapped.
thread_local nam::BufferPool modelBuffers;
} // namespace

NamModelSlot::NamModelSlot() = default;
NamModelSlot::~NamModelSlot() = default;

int NamModelSlot::load(const std::string& newPath)
{
    NamModelSlot* const slots[] {this};
    int result = loadFailed;
    loadEach(slots, &result, 1, newPath, nullptr);
    return result;
}

std::array<int, 2> NamModelSlot::loadPair(NamModelSlot& first, NamModelSlot& second, const std::string& newPath,
                                          NamModelFiles* files)
{
    NamModelSlot* const slots[] {&first, &second};
    std::array<int, 2> results {loadFailed, loadFailed};
    loadEach(slots, results.data(), 2, newPath, files);
    return results;
}

void NamModelSlot::loadEach(NamModelSlot* const* slots, int* results, int count, const std::string& newPath,
                            NamModelFiles* files)
{
    const nam::BufferPool::Use pooled(modelBuffers);
    std::optional<nam::ModelFile> file;
    std::string error;
    try
    {
        const auto fsPath = std::filesystem::u8path(newPath);
        if (!std::filesystem::exists(fsPath))
        {
            for (int i = 0; i < count; ++i)
            {
                slots[i]->lastError = "file does not exist: " + newPath;
                results[i] = fileMissing;
            }
            return;
        }
        file = files != nullptr ? files->read(newPath) : nam::ModelFile::read(fsPath);
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error = "unknown exception loading NAM model";
    }

    for (int i = 0; i < count; ++i)
    {
        if (file.has_value())
        {
            results[i] = slots[i]->build(*file, newPath);
        }
        else
        {
            slots[i]->fail(error);
            results[i] = loadFailed;
        }
    }
}

int NamModelSlot::build(const nam::ModelFile& file, const std::string& newPath)
{
    lastError.clear();
    try
    {
        // The old model goes first, so the new one can take its buffers.
        model.reset();
        settled = false;
        model = file.build();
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
        fail(e.what());
    }
    catch (...)
    {
        fail("unknown exception loading NAM model");
    }
    return loadFailed;
}

void NamModelSlot::fail(const std::string& error)
{
    lastError = error;
    model.reset();
    path.clear();
    settled = false;
}

void NamModelSlot::prepare(double newSampleRate, int newMaxBlockSize)
{
    if (settled && newSampleRate == sampleRate && newMaxBlockSize == maxBlockSize)
        return;
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    if (model != nullptr)
        resetModel();
}

void NamModelSlot::resetModel()
{
    settled = false;
    model->Reset(sampleRate, maxBlockSize);
    settled = true;
}

void NamModelSlot::process(float* samples, int count)
{
    if (count <= 0 || model == nullptr)
        return;
    settled = false;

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
