#include "nam/container/slimmable_container.h"

#include "nam/detail/config_reader.h"

#include <string>

namespace nam::container {

using namespace nam::detail;

std::unique_ptr<Network> loadSlimmable(const ArchitectureInput& input)
{
    const Where& where = input.configWhere;
    if (!input.weights.empty())
        input.weightsWhere.fail("must be empty for a SlimmableContainer (its submodels carry the weights), has " +
                                std::to_string(input.weights.size()));
    const json::Value submodels = requireMember(input.config, "submodels", where);
    const Where sw = where.key("submodels");
    if (!submodels.isArray() || submodels.size() == 0)
        sw.fail("must be a non-empty array");

    std::unique_ptr<Network> last;
    double previousMax = 0.0;
    for (std::size_t i = 0; i < submodels.size(); ++i) {
        const json::Value entry = submodels.at(i);
        const Where ew = sw.index(i);
        const double maxValue = asNumber(requireMember(entry, "max_value", ew), ew.key("max_value"));
        if (i > 0 && !(maxValue > previousMax))
            ew.key("max_value").fail("must be larger than the previous submodel's (" + formatNumber(previousMax) +
                                     "), got " + formatNumber(maxValue));
        if (i + 1 == submodels.size() && !(maxValue >= 1.0))
            ew.key("max_value").fail("of the last submodel must be at least 1, got " + formatNumber(maxValue));
        previousMax = maxValue;

        const Where mw = ew.key("model");
        LoadedModel sub = loadModel(requireMember(entry, "model", ew), mw, input.depth + 1);
        const double rate = sub.info.expectedSampleRate;
        if (rate > 0.0 && input.sampleRate > 0.0 && rate != input.sampleRate)
            mw.key("sample_rate").fail("the submodel's rate (" + formatNumber(rate) + ") differs from the container's (" +
                                       formatNumber(input.sampleRate) + ")");
        if (last && (sub.network->inputChannels() != last->inputChannels() ||
                     sub.network->outputChannels() != last->outputChannels()))
            mw.fail("has different input or output channels from the submodel before it");
        last = std::move(sub.network);
    }
    return last;
}

} // namespace nam::container
