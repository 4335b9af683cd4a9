#include "BenchOptions.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace veltrane::bench
{
bool Options::wants(const std::string& section) const
{
    return std::find(sections.begin(), sections.end(), section) != sections.end();
}

std::vector<Configuration> Options::steadyConfigurations() const
{
    std::vector<Configuration> list;
    if (std::find(configs.begin(), configs.end(), "defaults") != configs.end())
        list.push_back(defaultsConfiguration());
    if (std::find(configs.begin(), configs.end(), "all") != configs.end())
        list.push_back(everyPedalConfiguration());
    return list;
}

namespace
{
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}
} // namespace

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("missing value after " + flag);
        const std::string value = argv[++i];
        if (flag == "--seconds")
            o.seconds = std::stod(value);
        else if (flag == "--rates")
        {
            o.rates.clear();
            for (const auto& r : splitList(value))
                o.rates.push_back(std::stod(r));
        }
        else if (flag == "--blocks")
        {
            o.blocks.clear();
            for (const auto& b : splitList(value))
                o.blocks.push_back(std::stoi(b));
        }
        else if (flag == "--sections")
            o.sections = splitList(value);
        else if (flag == "--configs")
            o.configs = splitList(value);
        else if (flag == "--rounds")
            o.rounds = std::max(1, std::stoi(value));
        else if (flag == "--cpu")
            o.cpu = std::stoi(value);
        else
            throw std::runtime_error("unknown option " + flag);
    }
    return o;
}

std::string rateLabel(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g kHz", rate / 1000.0);
    return text;
}
} // namespace veltrane::bench
