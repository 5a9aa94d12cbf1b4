/*
 * Reads the output comparators by running one fixed transfer plan through ReadGroup into a scratch
 * image and picking the fields out of it once the whole plan has succeeded.
 */
#include "config/ops/ComparatorLimits.h"

#include "config/model/TransferPlan.h"

#include <string>

namespace config::ops {
namespace {

// Built on the first call and kept for later reads; a setting's name is output plus suffix, such
// as "dout1_activation".
const model::TransferPlan& ComparatorPlan() {
    static const model::TransferPlan plan = [] {
        std::vector<const model::Setting*> settings;
        for (const char* output : {"dout0", "dout1", "dout2"}) {
            for (const char* field : {"_function", "_activation", "_deactivation"}) {
                settings.push_back(model::FindSetting(std::string(output) + field));
            }
        }
        return model::PlanFor(settings);
    }();
    return plan;
}

} // namespace

Comparators ComparatorsOf(const data::ConfigImage& image) {
    Comparators comparators;
    for (std::size_t i = 0; i < comparators.size(); ++i) {
        // Only bit 0 counts: function 3 gives true, function 2 gives false.
        comparators[i] = {(image.OutFunction[i] & 1) != 0, image.ActLimit[i], image.DeactLimit[i]};
    }
    return comparators;
}

TransferResult ReadComparators(const links::LinkTarget& target, Comparators& comparators,
                               const TransferCallbacks& callbacks) {
    // ReadGroup stores settings as they arrive, so a failed read leaves a mixture here rather than
    // in the caller's comparators.
    data::ConfigImage image = data::DefaultImage();
    const TransferResult result = ReadGroup(target, ComparatorPlan(), image, callbacks);
    if (result.Ok()) {
        comparators = ComparatorsOf(image);
    }
    return result;
}

} // namespace config::ops
