/*
 * Reads the function and both limits of the three outputs from the module as one register
 * transfer, and picks them out of a configuration image.
 */
#include "config/ComparatorLimits.h"

#include "config/TransferPlan.h"

#include <string>

namespace config {
namespace {

// Built once, on the first call; the order is function, activation, deactivation for each output.
const TTransferPlan& ComparatorPlan() {
    static const TTransferPlan plan = [] {
        std::vector<const TSetting*> settings;
        for (const char* output : {"dout0", "dout1", "dout2"}) {
            for (const char* field : {"_function", "_activation", "_deactivation"}) {
                settings.push_back(FindSetting(std::string(output) + field));
            }
        }
        return PlanFor(settings);
    }();
    return plan;
}

} // namespace

TComparators ComparatorsOf(const TConfigImage& image) {
    TComparators comparators;
    for (std::size_t i = 0; i < comparators.size(); ++i) {
        // Only bit 0 of the function value counts: 3 gives true, 2 gives false.
        comparators[i] = {(image.OutFunction[i] & 1) != 0, image.ActLimit[i], image.DeactLimit[i]};
    }
    return comparators;
}

TTransferResult ReadComparators(const TLinkTarget& target, TComparators& comparators,
                                const TTransferCallbacks& callbacks) {
    TConfigImage image = DefaultImage();
    const TTransferResult result = ReadGroup(target, ComparatorPlan(), image, callbacks);
    // Without an Ok result the caller's comparators keep their former values.
    if (result.Ok()) {
        comparators = ComparatorsOf(image);
    }
    return result;
}

} // namespace config
