#include "NamTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace nam_test {

namespace fs = std::filesystem;

fs::path modelPath(const std::string& name) { return fs::path(VELTRANE_SHARED_DIR) / "nam-models" / name; }

fs::path referencePath(const std::string& name) { return modelPath("reference") / name; }

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    in.seekg(0, std::ios::end);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0, std::ios::beg);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::vector<double> readF64(const fs::path& path)
{
    const std::string bytes = readBytes(path);
    std::vector<double> x(bytes.size() / sizeof(double));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(x.size() * sizeof(double)),
              reinterpret_cast<char*>(x.data()));
    return x;
}

const std::vector<double>& referenceInput()
{
    static const std::vector<double> input = readF64(referencePath("input-2s.f64"));
    return input;
}

std::string testName(const char* model)
{
    std::string n = model;
    n = n.substr(n.rfind('/') + 1);
    n = n.substr(0, n.find('.'));
    return n;
}

std::vector<double> render(nam::DSP& model, const std::vector<double>& in, const std::vector<int>& blocks,
                           int maxBlock)
{
    if (maxBlock <= 0)
        maxBlock = *std::max_element(blocks.begin(), blocks.end());
    model.Reset(48000.0, maxBlock);
    std::vector<double> out(in.size(), 0.0);
    std::vector<double> input = in;
    std::size_t pos = 0;
    for (std::size_t b = 0; pos < in.size(); ++b) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blocks[b % blocks.size()]),
                                                             in.size() - pos));
        double* ip = input.data() + pos;
        double* op = out.data() + pos;
        model.process(&ip, &op, n);
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

std::vector<double> renderFile(const std::string& model, const std::vector<int>& blocks, int maxBlock)
{
    auto dsp = nam::get_dsp(modelPath(model));
    return render(*dsp, referenceInput(), blocks, maxBlock);
}

Difference compare(const std::vector<double>& reference, const std::vector<double>& actual, std::size_t from)
{
    if (reference.size() != actual.size())
        throw std::runtime_error("compare: lengths differ");
    Difference d;
    d.firstDifferent = reference.size();
    double sum = 0.0, refSum = 0.0;
    for (std::size_t i = from; i < reference.size(); ++i) {
        const double e = std::fabs(reference[i] - actual[i]);
        if (!(e == 0.0) && d.firstDifferent == reference.size())
            d.firstDifferent = i;
        d.maxAbs = std::max(d.maxAbs, std::isnan(e) ? INFINITY : e);
        sum += e * e;
        refSum += reference[i] * reference[i];
    }
    const double n = static_cast<double>(std::max<std::size_t>(reference.size() - from, 1));
    d.rms = std::sqrt(sum / n);
    d.refRms = std::sqrt(refSum / n);
    return d;
}

nlohmann::json readJson(const fs::path& path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

namespace {
struct ScratchDir {
    fs::path path;
    ScratchDir()
    {
        path = fs::temp_directory_path() / ("veltrane-nam-tests-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
} // namespace

fs::path scratchDir()
{
    static ScratchDir dir;
    return dir.path;
}

fs::path writeScratch(const std::string& name, const std::string& text)
{
    const fs::path p = scratchDir() / name;
    std::ofstream out(p, std::ios::binary);
    out << text;
    return p;
}

fs::path writeScratch(const std::string& name, const nlohmann::json& model) { return writeScratch(name, model.dump()); }

nlohmann::json makeConvNet(bool batchnorm)
{
    const int channels = 2;
    const std::vector<int> dilations{1, 2};
    std::vector<double> w;
    double v = 0.1;
    const auto next = [&v] {
        v = std::fmod(v * 7.3 + 0.37, 2.0) - 1.0;
        return v * 0.5;
    };
    for (std::size_t i = 0; i < dilations.size(); ++i) {
        const int in = i == 0 ? 1 : channels;
        for (int k = 0; k < channels * in * 2; ++k)
            w.push_back(next());
        if (!batchnorm) {
            for (int c = 0; c < channels; ++c)
                w.push_back(next());
        } else {
            for (int c = 0; c < channels; ++c) w.push_back(next());              // running mean
            for (int c = 0; c < channels; ++c) w.push_back(1.0 + 0.5 * next());  // running var
            for (int c = 0; c < channels; ++c) w.push_back(next());              // weight
            for (int c = 0; c < channels; ++c) w.push_back(next());              // bias
            w.push_back(1e-5);                                                   // eps
        }
    }
    for (int c = 0; c < channels + 1; ++c)
        w.push_back(next()); // head weights and bias
    return {{"version", "0.5.4"},
            {"architecture", "ConvNet"},
            {"config", {{"channels", channels}, {"dilations", dilations}, {"batchnorm", batchnorm}, {"activation", "Tanh"}}},
            {"weights", w},
            {"sample_rate", 48000}};
}

} // namespace nam_test
