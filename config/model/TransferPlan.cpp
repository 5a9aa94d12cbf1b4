/*
 * Turns setting names into the step lists that reads and writes walk through. Names are resolved
 * to pointers into the settings table, StepsOf expands each setting into one step per byte, and
 * each plan adds its pause mode and read-back kind. The fixed lists and plans are function-local
 * statics, built on first call and shared from then on, while PlanFor builds a new plan per call.
 */
#include "config/model/TransferPlan.h"

#include <initializer_list>

namespace config::model {
namespace {

// The name must be one FindSetting knows, as the result is dereferenced without a test.
const Setting& Named(const char* name) {
    return *FindSetting(name);
}

// One step per register of each setting, the figures evenly spread: 100 * k / n after step k.
std::vector<TransferStep> StepsOf(const std::vector<const Setting*>& settings) {
    std::vector<TransferStep> steps;
    for (const Setting* setting : settings) {
        for (uint8_t byte = 0; byte < setting->width; ++byte) {
            steps.push_back({setting, byte, 0});
        }
    }
    // Integer division rounds down, yet the last step still gives 100: three steps show 33, 66 and
    // 100. An empty list skips the loop, so the step count is not zero where it divides.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k].percent = static_cast<int>(100 * (k + 1) / steps.size());
    }
    return steps;
}

std::vector<const Setting*> NamedSettings(std::initializer_list<const char*> names) {
    std::vector<const Setting*> settings;
    for (const char* name : names) {
        settings.push_back(&Named(name));
    }
    return settings;
}

const std::vector<const Setting*>& FrequencySettings() {
    static const std::vector<const Setting*> settings = NamedSettings({
        "frequency_range",
        "k1",
        "k2",
        "dout0_function",
        "dout0_deactivation",
        "dout0_activation",
        "dout1_function",
        "dout1_deactivation",
        "dout1_activation",
        "dout2_function",
        "dout2_deactivation",
        "dout2_activation",
    });
    return settings;
}

const std::vector<const Setting*>& DigitalIoSettings() {
    static const std::vector<const Setting*> settings =
        NamedSettings({"dout_initial", "din_negation", "dout_negation"});
    return settings;
}

const std::vector<const Setting*>& AddressSettings() {
    static const std::vector<const Setting*> settings = NamedSettings({"address", "baud"});
    return settings;
}

TransferPlan MakeDigitalIoPlan() {
    TransferPlan plan{StepsOf(DigitalIoSettings()), Pause::AlsoAfterLast,
                      protocol::ReadBackRequest::Zero};
    // Steps 1, 5 and 9 of twelve: the module's own figures, not an even spread.
    const int percents[] = {8, 41, 75};
    // The table holds one figure per step, so the three settings must go on giving exactly three
    // steps, one byte each.
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        plan.steps[k].percent = percents[k];
    }
    return plan;
}

} // namespace

const TransferPlan& AddressPlan() {
    static const TransferPlan plan{StepsOf(AddressSettings()), Pause::BetweenTransactions,
                                   protocol::ReadBackRequest::Zero};
    return plan;
}

const TransferPlan& DigitalIoPlan() {
    static const TransferPlan plan = MakeDigitalIoPlan();
    return plan;
}

const TransferPlan& FrequencyPlan() {
    static const TransferPlan plan{StepsOf(FrequencySettings()), Pause::Never,
                                   protocol::ReadBackRequest::WrittenValue};
    return plan;
}

const TransferPlan& WholeConfigurationPlan() {
    static const TransferPlan plan = [] {
        // A copy, because the insert below must not lengthen the shared frequency list.
        std::vector<const Setting*> settings = FrequencySettings();
        for (const auto* group : {&DigitalIoSettings(), &AddressSettings()}) {
            settings.insert(settings.end(), group->begin(), group->end());
        }
        // The figures are spread anew over all 31 steps, so 8, 41 and 75 do not apply here: the
        // first digital I/O step is the 27th and shows 2700 / 31 = 87.
        return PlanFor(settings);
    }();
    return plan;
}

TransferPlan PlanFor(const std::vector<const Setting*>& settings) {
    return {StepsOf(settings), Pause::Never, protocol::ReadBackRequest::Zero};
}

} // namespace config::model
