/*
 * Builds the plans that a group transfer follows: which registers, in which order, with what
 * progress figures, pauses and read-back. The fixed plans for the address, digital I/O, frequency
 * and whole configuration are made on first use and then shared; PlanFor makes one for any list of
 * settings. All of them expand settings to registers through StepsOf.
 */
#include "config/TransferPlan.h"

#include <initializer_list>

namespace config {
namespace {

// The name must be one that FindSetting knows, since the result is dereferenced at once.
const TSetting& Named(const char* name) {
    return *FindSetting(name);
}

// One step per register of each setting, the figures evenly spread: 100 * k / n after step k.
std::vector<TTransferStep> StepsOf(const std::vector<const TSetting*>& settings) {
    std::vector<TTransferStep> steps;
    for (const TSetting* setting : settings) {
        for (uint8_t byte = 0; byte < setting->width; ++byte) {
            steps.push_back({setting, byte, 0});
        }
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // Three steps give 33, 66 and 100. Multiplying before the integer division keeps the
        // figures from dropping to 0. An empty list never gets here, so nothing is divided by
        // zero.
        steps[k].percent = static_cast<int>(100 * (k + 1) / steps.size());
    }
    return steps;
}

std::vector<const TSetting*> NamedSettings(std::initializer_list<const char*> names) {
    std::vector<const TSetting*> settings;
    for (const char* name : names) {
        settings.push_back(&Named(name));
    }
    return settings;
}

// The order of the names is the order of transfer; for each output the deactivation limit goes
// before the activation limit.
const std::vector<const TSetting*>& FrequencySettings() {
    static const std::vector<const TSetting*> settings = NamedSettings({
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

const std::vector<const TSetting*>& DigitalIoSettings() {
    static const std::vector<const TSetting*> settings =
        NamedSettings({"dout_initial", "din_negation", "dout_negation"});
    return settings;
}

const std::vector<const TSetting*>& AddressSettings() {
    static const std::vector<const TSetting*> settings = NamedSettings({"address", "baud"});
    return settings;
}

TTransferPlan MakeDigitalIoPlan() {
    TTransferPlan plan{StepsOf(DigitalIoSettings()), Pause::AlsoAfterLast, ReadBackRequest::Zero};
    // Steps 1, 5 and 9 of twelve: the module's own figures, not an even spread.
    const int percents[] = {8, 41, 75};
    // There are three figures, so the three settings must make no more than three steps, one
    // register each.
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        plan.steps[k].percent = percents[k];
    }
    return plan;
}

} // namespace

const TTransferPlan& AddressPlan() {
    static const TTransferPlan plan{StepsOf(AddressSettings()), Pause::BetweenTransactions,
                                    ReadBackRequest::Zero};
    return plan;
}

const TTransferPlan& DigitalIoPlan() {
    static const TTransferPlan plan = MakeDigitalIoPlan();
    return plan;
}

const TTransferPlan& FrequencyPlan() {
    static const TTransferPlan plan{StepsOf(FrequencySettings()), Pause::Never,
                                    ReadBackRequest::WrittenValue};
    return plan;
}

const TTransferPlan& WholeConfigurationPlan() {
    static const TTransferPlan plan = [] {
        // A copy, because the insertions below must not lengthen the shared frequency list.
        std::vector<const TSetting*> settings = FrequencySettings();
        // Address and baud come last, after the digital I/O settings.
        for (const auto* group : {&DigitalIoSettings(), &AddressSettings()}) {
            settings.insert(settings.end(), group->begin(), group->end());
        }
        // PlanFor spreads the percentages anew over all the registers of the joined list.
        return PlanFor(settings);
    }();
    return plan;
}

// The given order is kept and nothing is merged: a setting listed twice is transferred twice.
TTransferPlan PlanFor(const std::vector<const TSetting*>& settings) {
    return {StepsOf(settings), Pause::Never, ReadBackRequest::Zero};
}

} // namespace config
