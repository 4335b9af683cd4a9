#pragma once

#include <array>
#include <memory>
#include <string>

namespace nam
{
class DSP;
class ModelFile;
} // namespace nam

namespace veltrane
{
class NamModelFiles;

// Holds one neural amp model and runs it on one channel. A missing file keeps the model it had; a file the model
// library cannot build leaves the slot empty; an empty slot passes audio through unchanged.
class NamModelSlot
{
public:
    enum LoadResult : int
    {
        loaded = 0,
        fileMissing = 1,
        loadFailed = 2
    };

    NamModelSlot();
    ~NamModelSlot();

    NamModelSlot(const NamModelSlot&) = delete;
    NamModelSlot& operator=(const NamModelSlot&) = delete;

    // path is UTF-8. Never throws: every failure of the model library becomes loadFailed with its text in lastError.
    int load(const std::string& path);
    // Loads one file into both slots, reading and parsing it only once; each result is what load() gives that slot.
    // With files, the parse is shared with the one made when the same path last held the same bytes.
    static std::array<int, 2> loadPair(NamModelSlot& first, NamModelSlot& second, const std::string& path,
                                       NamModelFiles* files = nullptr);

    // Stores the rate and block size and resets a loaded model for them (unless it was reset for the same ones and
    // has played nothing since, which would leave it as it is).
    void prepare(double newSampleRate, int newMaxBlockSize);

    // Runs the model in place; an empty slot leaves the samples as they are.
    void process(float* samples, int count);

    bool hasModel() const noexcept { return model != nullptr; }
    const std::string& getPath() const noexcept { return path; }
    const std::string& getLastError() const noexcept { return lastError; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    static void loadEach(NamModelSlot* const* slots, int* results, int count, const std::string& path,
                         NamModelFiles* files);
    int build(const nam::ModelFile& file, const std::string& newPath);
    void fail(const std::string& error);
    void resetModel();

    std::unique_ptr<nam::DSP> model;
    std::string path;
    std::string lastError;
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    bool settled = false; // reset for sampleRate and maxBlockSize, and nothing played since
};
} // namespace veltrane
