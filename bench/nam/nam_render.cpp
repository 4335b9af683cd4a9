// nam_render MODEL IN.f64 OUT.f64 [--blocks a,b,...] [--max-block M]
// Runs a model over raw little-endian float64 mono samples. The block sizes repeat in turn (default 64); the
// Reset maximum defaults to the largest block.

#include "nam/get_dsp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> readF64(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open ") + path);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> x(bytes.size() / sizeof(double));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(x.size() * sizeof(double)),
              reinterpret_cast<char*>(x.data()));
    return x;
}

std::vector<int> parseBlocks(const std::string& text)
{
    std::vector<int> blocks;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        const int b = std::atoi(item.c_str());
        if (b <= 0)
            throw std::runtime_error("block sizes must be positive: " + text);
        blocks.push_back(b);
    }
    if (blocks.empty())
        throw std::runtime_error("no block sizes given");
    return blocks;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: nam_render MODEL IN.f64 OUT.f64 [--blocks a,b,...] [--max-block M]\n");
        return 2;
    }
    try {
        std::vector<int> blocks{64};
        int maxBlock = 0;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--blocks" && i + 1 < argc)
                blocks = parseBlocks(argv[++i]);
            else if (arg == "--max-block" && i + 1 < argc)
                maxBlock = std::atoi(argv[++i]);
            else
                throw std::runtime_error("unknown argument " + arg);
        }
        if (maxBlock <= 0)
            maxBlock = *std::max_element(blocks.begin(), blocks.end());

        auto model = nam::get_dsp(argv[1]);
        const std::vector<double> in = readF64(argv[2]);
        std::vector<double> out(in.size(), 0.0);
        model->Reset(48000.0, maxBlock);
        std::size_t pos = 0;
        for (std::size_t b = 0; pos < in.size(); ++b) {
            const int n = static_cast<int>(std::min<std::size_t>(blocks[b % blocks.size()], in.size() - pos));
            double* ip = const_cast<double*>(in.data()) + pos;
            double* op = out.data() + pos;
            model->process(&ip, &op, n);
            pos += static_cast<std::size_t>(n);
        }
        std::ofstream o(argv[3], std::ios::binary);
        o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(double)));
        if (!o)
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nam_render: %s\n", e.what());
        return 1;
    }
    return 0;
}
